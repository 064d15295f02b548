/*
 * Keeps one native library handle, null when nothing is loaded, and passes it on by move so that
 * one object closes it.
 */
#include "platform/dynamic_library.h"

#include <utility>

#include "platform/native_calls.h"

namespace orvel::platform {

DynamicLibrary DynamicLibrary::Load(const char* windows_file_name) {
  return DynamicLibrary(native::OpenLibrary(windows_file_name));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Without this test a self-move would close the library and then keep its dead handle.
  if (this != &other) {
    if (handle_ != nullptr) native::CloseLibrary(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) native::CloseLibrary(handle_);
}

void* DynamicLibrary::FindSymbol(const char* name) const {
  // On Linux dlsym takes a null handle as RTLD_DEFAULT and would search the whole program instead.
  return handle_ != nullptr ? native::FindLibrarySymbol(handle_, name) : nullptr;
}

}  // namespace orvel::platform
