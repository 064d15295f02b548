#include <dlfcn.h>

#include <string>
#include <string_view>

#include "platform/native_calls.h"

namespace orvel::platform::native {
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

void* OpenLibrary(const char* windows_file_name) {
  // No directory in the name: dlopen searches as the system does for any library.
  return dlopen(SharedObjectName(windows_file_name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void CloseLibrary(void* handle) { dlclose(handle); }

void* FindLibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace orvel::platform::native
