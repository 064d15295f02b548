#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string>
#include <string_view>
#include <utility>

namespace orvel::platform {
namespace {

// "Name.dll" -> "libName.so"; a name of another form is taken as it stands.
std::string SharedObjectName(std::string_view windows_name) {
  constexpr std::string_view kDll = ".dll";
  if (windows_name.size() > kDll.size() && windows_name.substr(windows_name.size() - kDll.size()) == kDll) {
    windows_name.remove_suffix(kDll.size());
    return "lib" + std::string(windows_name) + ".so";
  }
  return std::string(windows_name);
}

}  // namespace

DynamicLibrary DynamicLibrary::Load(const char* windows_file_name) {
  // No directory in the name: dlopen searches as the system does for any library.
  const std::string name = SharedObjectName(windows_file_name);
  return DynamicLibrary(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::FindSymbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

}  // namespace orvel::platform
