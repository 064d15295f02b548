#include <windows.h>

#include "platform/narrow_text.h"
#include "platform/native_calls.h"

namespace orvel::platform::native {

void* OpenLibrary(const char* windows_file_name) {
  // A bare file name: the system's usual search finds the library.
  const WideString name = NarrowToWide(windows_file_name);
  return LoadLibraryW(name.c_str());
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* FindLibrarySymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

}  // namespace orvel::platform::native
