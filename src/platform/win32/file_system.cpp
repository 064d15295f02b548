#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

namespace orvel::platform {
namespace {

// Closes a handle on every path out of a function.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

FileHandle Open(const WideString& path, DWORD access, DWORD disposition) {
  return FileHandle(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

HRESULT ReadWholeFile(const WideString& path, FileBytes* bytes) {
  FileHandle file = Open(path, GENERIC_READ, OPEN_EXISTING);
  LARGE_INTEGER size;
  if (!file.valid() || !GetFileSizeEx(file.get(), &size)) return E_FAIL;
  *bytes = FileBytes();
  bytes->Reserve(static_cast<std::size_t>(size.QuadPart) + 1);  // room to see the end without growing
  for (;;) {
    if (bytes->size == bytes->capacity) bytes->Reserve(2 * bytes->capacity);  // it grew
    const DWORD room = static_cast<DWORD>(std::min<std::size_t>(bytes->capacity - bytes->size, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes->data.get() + bytes->size, room, &got, nullptr)) return E_FAIL;
    if (got == 0) return S_OK;
    bytes->size += got;
  }
}

HRESULT CreateFileBeside(const WideString& target, WideString* created) {
  const std::size_t separator = target.find_last_of(L"\\/");
  const std::size_t base_start = separator == WideString::npos ? 0 : separator + 1;
  const WideString prefix = target.substr(0, base_start) + L"." + target.substr(base_start);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L".%08x.tmp", static_cast<unsigned>(random()));
    WideString candidate = prefix + suffix;
    FileHandle file = Open(candidate, GENERIC_WRITE, CREATE_NEW);
    if (file.valid()) {
      *created = std::move(candidate);
      return S_OK;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return E_FAIL;
  }
  return E_FAIL;
}

HRESULT WriteWholeFile(const WideString& path, std::string_view bytes) {
  FileHandle file = Open(path, GENERIC_WRITE, TRUNCATE_EXISTING);
  if (!file.valid()) return E_FAIL;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return E_FAIL;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(file.get()) ? S_OK : E_FAIL;
}

HRESULT MoveFileOver(const WideString& source, const WideString& target) {
  {
    // The DOM wrote the source itself; force it to storage before it replaces anything.
    FileHandle file = Open(source, GENERIC_WRITE, OPEN_EXISTING);
    if (!file.valid() || !FlushFileBuffers(file.get())) return E_FAIL;
  }
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? S_OK
             : E_FAIL;
}

void RemoveFile(const WideString& path) noexcept { DeleteFileW(path.c_str()); }

}  // namespace orvel::platform
