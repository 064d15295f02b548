// A shared library loaded by its plain Windows file name and unloaded when the
// object goes away. On Linux "Name.dll" is looked up as "libName.so" through
// the dynamic linker's usual search (LD_LIBRARY_PATH, RUNPATH, system paths).
#pragma once

namespace orvel::platform {

class DynamicLibrary {
 public:
  // Not loaded when the library cannot be found or loaded; nothing is reported.
  static DynamicLibrary Load(const char* windows_file_name);

  DynamicLibrary() = default;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* FindSymbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace orvel::platform
