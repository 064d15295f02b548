#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "platform/narrow_text.h"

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

}  // namespace

HRESULT ReadWholeFile(const WideString& path, FileBytes* bytes) {
  FileDescriptor file(OpenRetrying(WideToNarrow(path), O_RDONLY));
  struct stat info;
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return E_FAIL;
  *bytes = FileBytes();
  bytes->Reserve(static_cast<std::size_t>(info.st_size) + 1);  // room to see the end without growing
  for (;;) {
    if (bytes->size == bytes->capacity) bytes->Reserve(2 * bytes->capacity);  // it grew
    const ssize_t got = ::read(file.get(), bytes->data.get() + bytes->size, bytes->capacity - bytes->size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return E_FAIL;
    if (got == 0) return S_OK;
    bytes->size += static_cast<std::size_t>(got);
  }
}

HRESULT CreateFileBeside(const WideString& target, WideString* created) {
  const std::string target_path = WideToNarrow(target);
  const size_t slash = target_path.rfind('/');
  const std::string base = slash == std::string::npos ? target_path : target_path.substr(slash + 1);
  const std::string prefix = target_path.substr(0, target_path.size() - base.size()) + "." + base;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    const std::string candidate = prefix + suffix;
    WideString wide_candidate = NarrowToWide(candidate);  // before the file exists: this may throw
    // 0666 under the process umask, as for any new document.
    FileDescriptor file(OpenRetrying(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666));
    if (file.valid()) {
      *created = std::move(wide_candidate);
      return file.Close() ? S_OK : E_FAIL;
    }
    if (errno != EEXIST) return E_FAIL;
  }
  return E_FAIL;
}

HRESULT WriteWholeFile(const WideString& path, std::string_view bytes) {
  FileDescriptor file(OpenRetrying(WideToNarrow(path), O_WRONLY | O_TRUNC));
  if (!file.valid()) return E_FAIL;
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return E_FAIL;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::fsync(file.get()) != 0) return E_FAIL;
  return file.Close() ? S_OK : E_FAIL;
}

HRESULT MoveFileOver(const WideString& source, const WideString& target) {
  // Everything that allocates comes before the move: once it is done, nothing may throw.
  const std::string from = WideToNarrow(source);
  const std::string to = WideToNarrow(target);
  const std::string directory = DirectoryOf(to);
  struct stat existing;
  if (::stat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::chmod(from.c_str(), existing.st_mode & 07777);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return E_FAIL;
  SyncDirectory(directory);
  return S_OK;
}

void RemoveFile(const WideString& path) noexcept {
  try {
    ::unlink(WideToNarrow(path).c_str());
  } catch (...) {
    // Out of memory while cleaning up: the file stays, nothing else can be done.
  }
}

}  // namespace orvel::platform
