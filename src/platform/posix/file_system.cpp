#include "platform/file_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/narrow_text.h"
#include "platform/native_calls.h"

namespace orvel::platform {
namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closing can report a write that failed late; it must be looked at.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }
  // Hands the descriptor on, open.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
  FileDescriptor dir(OpenRetrying(directory, O_RDONLY | O_DIRECTORY));
  if (dir.valid()) ::fsync(dir.get());
}

// The path in the narrow encoding, or false when that cannot hold it exactly.
bool NativePath(const WideString& path, std::string* native) { return WidePathToNarrow(path, native); }

}  // namespace

namespace native {

void PreferLargePages(char* begin, std::size_t size) noexcept {
  // Only pages wholly inside the range: no large page reaches past it.
  constexpr std::uintptr_t kLargePage = kLargePageBytes;
  const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(kLargePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void PrefaultPages(char* begin, std::size_t size) noexcept {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
  // A kernel without it refuses the advice: the pages then fault as they are written.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

void ReleaseWholePages(char* begin, std::size_t size) noexcept {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

HRESULT ResolveSaveTarget(const WideString& path, WideString* target) {
  std::string resolved;
  if (path.empty() || !NativePath(path, &resolved)) return E_FAIL;
  // Links are followed as open() follows them, a dangling one included, so
  // that the file a plain overwrite would write is the one replaced.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = NarrowToWide(resolved);
      return S_OK;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(resolved.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return E_FAIL;
    link.resize(static_cast<std::size_t>(length));
    resolved = link.front() == '/' ? link : DirectoryOf(resolved) + "/" + link;
  }
  return E_FAIL;  // a loop of links, as open() would find with ELOOP
}

SaveTarget InspectSaveTarget(const WideString& path) {
  std::string native;
  struct stat info;
  if (!NativePath(path, &native)) return SaveTarget::kRefused;
  if (::stat(native.c_str(), &info) != 0) return errno == ENOENT ? SaveTarget::kNew : SaveTarget::kRefused;
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return SaveTarget::kStream;
  // With the process's effective ids, as open() would decide.
  if (!S_ISREG(info.st_mode) || ::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) {
    return SaveTarget::kRefused;
  }
  return info.st_nlink > 1 ? SaveTarget::kLinkedFile : SaveTarget::kFile;
}

FileHandle OpenToWrite(const WideString& path, bool empty) {
  std::string native;
  if (!NativePath(path, &native)) return kNoFile;
  // A FIFO without a reader fails at once instead of waiting for one; once
  // open, writes wait for the reader as a plain write does.
  FileDescriptor file(OpenRetrying(native, O_WRONLY | O_NONBLOCK | (empty ? O_TRUNC : 0)));
  if (!file.valid() || ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0) return kNoFile;
  return file.Release();
}

std::ptrdiff_t Write(FileHandle file, const char* bytes, std::size_t size) {
  // A FIFO whose reader went away fails the write instead of ending the host
  // with SIGPIPE: the signal is held back and, when this write raised it (with
  // a short count or with EPIPE), taken.
  sigset_t pipe_signal, held, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &held);
  const auto pipe_signal_pending = [&] { return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1; };
  const bool pending_before = pipe_signal_pending();
  ssize_t written;
  do {
    written = ::write(static_cast<int>(file), bytes, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (!pending_before && pipe_signal_pending()) {
    const struct timespec no_wait = {0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  errno = error;
  return written;
}

void StartWriteback(FileHandle file, std::size_t from, std::size_t to) {
  ::sync_file_range(static_cast<int>(file), static_cast<off_t>(from), static_cast<off_t>(to - from),
                    SYNC_FILE_RANGE_WRITE);
}

bool Flush(FileHandle file) { return ::fsync(static_cast<int>(file)) == 0; }

bool Close(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

HRESULT MoveFileOver(const WideString& source, const WideString& target) {
  // Everything that allocates comes before the move: once it is done, nothing may throw.
  std::string from, to;
  if (!NativePath(source, &from) || !NativePath(target, &to)) return E_FAIL;
  const std::string directory = DirectoryOf(to);
  struct stat existing;
  if (::stat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    // Owner and group where the process may set them (the group alone, for
    // one of its own groups); the mode last, as a change of owner clears set-id bits.
    if (::chown(from.c_str(), existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int group_only = ::chown(from.c_str(), static_cast<uid_t>(-1), existing.st_gid);
    }
    ::chmod(from.c_str(), existing.st_mode & 07777);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return E_FAIL;
  SyncDirectory(directory);
  return S_OK;
}

void RemoveFile(const WideString& path) noexcept {
  try {
    std::string native;
    if (NativePath(path, &native)) ::unlink(native.c_str());
  } catch (...) {
    // Out of memory while cleaning up: the file stays, nothing else can be done.
  }
}

FileHandle OpenToRead(const WideString& path, std::size_t* size) {
  std::string native;
  if (!NativePath(path, &native)) return kNoFile;
  FileDescriptor file(OpenRetrying(native, O_RDONLY));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return kNoFile;
  *size = static_cast<std::size_t>(info.st_size);
  return file.Release();
}

std::ptrdiff_t ReadAt(FileHandle file, char* into, std::size_t room, std::size_t offset) {
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(file), into, room, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

Creation CreateNewFile(const WideString& path) {
  std::string native;
  if (!NativePath(path, &native)) return Creation::kFailed;
  // 0666 under the process umask, as for any new document.
  FileDescriptor file(OpenRetrying(native, O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (file.valid()) return file.Close() ? Creation::kCreated : Creation::kFailed;
  if (errno == EEXIST) return Creation::kExists;
  return errno == EACCES || errno == EPERM ? Creation::kRefused : Creation::kFailed;
}

WideString DirectoryPart(const WideString& path) {
  const std::size_t slash = path.rfind('/');
  return slash == WideString::npos ? WideString() : path.substr(0, slash + 1);
}

}  // namespace native

}  // namespace orvel::platform
