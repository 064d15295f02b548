#include "platform/dynamic_library.h"

#include <windows.h>

#include <utility>

#include "platform/narrow_text.h"

namespace orvel::platform {

DynamicLibrary DynamicLibrary::Load(const char* windows_file_name) {
  // A bare file name: the system's usual search finds the library.
  const WideString name = NarrowToWide(windows_file_name);
  return DynamicLibrary(LoadLibraryW(name.c_str()));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::FindSymbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace orvel::platform
