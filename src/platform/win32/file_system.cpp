#include "platform/file_system.h"

#include <windows.h>

#include "platform/native_calls.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace orvel::platform {
namespace {

// Closes a handle on every path out of a function.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Hands the handle on, open.
  FileHandle Release() { return reinterpret_cast<FileHandle>(std::exchange(handle_, INVALID_HANDLE_VALUE)); }

 private:
  HANDLE handle_;
};

OwnedHandle Open(const WideString& path, DWORD access, DWORD disposition) {
  return OwnedHandle(
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

namespace native {

// The COM DOM reads files itself: neither is ever asked.
void PreferLargePages(char*, std::size_t) noexcept {}
void ReleaseWholePages(char*, std::size_t) noexcept {}
void PrefaultPages(char*, std::size_t) noexcept {}

FileHandle OpenToWrite(const WideString& path, bool empty) {
  OwnedHandle file = Open(path, GENERIC_WRITE, empty ? TRUNCATE_EXISTING : OPEN_EXISTING);
  return file.valid() ? file.Release() : kNoFile;
}

std::ptrdiff_t Write(FileHandle file, const char* bytes, std::size_t size) {
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, chunk, &written, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(written);
}

// Windows starts no writeback on request; the flush does it all.
void StartWriteback(FileHandle, std::size_t, std::size_t) {}

bool Flush(FileHandle file) { return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != 0; }

bool Close(FileHandle file) { return CloseHandle(reinterpret_cast<HANDLE>(file)) != 0; }

HRESULT ResolveSaveTarget(const WideString& path, WideString* target) {
  if (path.empty()) return E_FAIL;
  // A relative or drive-relative path ("C:x.xml") made full first, so that no
  // name formed beside it can become an alternate data stream.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return E_FAIL;
  WideString full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // The first call counts the terminating null and the second does not: "C:\a.xml" needs 9 and has
  // length 8. A length of `needed` or more means the full path grew between the calls and was not
  // stored.
  if (length == 0 || length >= needed) return E_FAIL;
  full.resize(length);
  *target = std::move(full);
  return S_OK;
}

SaveTarget InspectSaveTarget(const WideString& path) {
  OwnedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SaveTarget::kNew : SaveTarget::kRefused;
  }
  const DWORD type = GetFileType(file.get());
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return SaveTarget::kStream;
  BY_HANDLE_FILE_INFORMATION information;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
      !Open(path, GENERIC_WRITE, OPEN_EXISTING).valid()) {
    return SaveTarget::kRefused;
  }
  return information.nNumberOfLinks > 1 ? SaveTarget::kLinkedFile : SaveTarget::kFile;
}

HRESULT MoveFileOver(const WideString& source, const WideString& target) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than becoming a copy.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? S_OK
                                                                                                         : E_FAIL;
}

void RemoveFile(const WideString& path) noexcept { DeleteFileW(path.c_str()); }

FileHandle OpenToRead(const WideString& path, std::size_t* size) {
  OwnedHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER bytes;
  if (!file.valid() || !GetFileSizeEx(file.get(), &bytes)) return kNoFile;
  *size = static_cast<std::size_t>(bytes.QuadPart);
  return file.Release();
}

std::ptrdiff_t ReadAt(FileHandle file, char* into, std::size_t room, std::size_t offset) {
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  if (!ReadFile(reinterpret_cast<HANDLE>(file), into, chunk, &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

Creation CreateNewFile(const WideString& path) {
  OwnedHandle file = Open(path, GENERIC_WRITE, CREATE_NEW);
  if (file.valid()) return Creation::kCreated;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS) return Creation::kExists;
  return error == ERROR_ACCESS_DENIED ? Creation::kRefused : Creation::kFailed;
}

WideString DirectoryPart(const WideString& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  // The separator stays, so a name can be appended directly: "C:\a\b.xml" gives "C:\a\", and a
  // bare name gives an empty string.
  return separator == WideString::npos ? WideString() : path.substr(0, separator + 1);
}

}  // namespace native

}  // namespace orvel::platform
