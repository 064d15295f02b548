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

HRESULT WriteWholeFile(const WideString& path, std::string_view bytes) {
  FileHandle file = Open(path, GENERIC_WRITE, TRUNCATE_EXISTING);
  if (!file.valid()) return E_FAIL;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return E_FAIL;
    bytes.remove_prefix(written);
  }
  return S_OK;
}

HRESULT ResolveSaveTarget(const WideString& path, WideString* target) {
  if (path.empty()) return E_FAIL;
  // A relative or drive-relative path ("C:x.xml") made full first, so that no
  // name formed beside it can become an alternate data stream.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return E_FAIL;
  WideString full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return E_FAIL;
  full.resize(length);
  *target = std::move(full);
  return S_OK;
}

HRESULT CreateFileBeside(const WideString& target, WideString* created) {
  const std::size_t separator = target.find_last_of(L"\\/");
  if (separator == WideString::npos) return E_FAIL;  // a full path has a directory
  // A short name of fixed length, so that a long target name still gets one.
  const WideString prefix = target.substr(0, separator + 1) + L".~ovs";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"%08x", static_cast<unsigned>(random()));
    WideString candidate = prefix + suffix;
    FileHandle file = Open(candidate, GENERIC_WRITE, CREATE_NEW);
    if (file.valid()) {
      *created = std::move(candidate);
      return S_OK;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return kDirectoryRefused;
    if (error != ERROR_FILE_EXISTS) return E_FAIL;
  }
  return E_FAIL;
}

bool IsWritableFile(const WideString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return Open(path, GENERIC_WRITE, OPEN_EXISTING).valid();
}

HRESULT FlushFile(const WideString& path) {
  FileHandle file = Open(path, GENERIC_WRITE, OPEN_EXISTING);
  return file.valid() && FlushFileBuffers(file.get()) ? S_OK : E_FAIL;
}

HRESULT MoveFileOver(const WideString& source, const WideString& target) {
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? S_OK
             : E_FAIL;
}

void RemoveFile(const WideString& path) noexcept { DeleteFileW(path.c_str()); }

}  // namespace

const FileSystemCalls& SystemFileSystemCalls() {
  static constexpr FileSystemCalls kCalls = {ReadWholeFile,  WriteWholeFile, ResolveSaveTarget, CreateFileBeside,
                                             IsWritableFile, FlushFile,      MoveFileOver,      RemoveFile};
  return kCalls;
}

}  // namespace orvel::platform
