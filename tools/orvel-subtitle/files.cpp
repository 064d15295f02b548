#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "cues.h"

namespace tool {
namespace {

// Every temporary of the tool starts so, followed by the process id: a later
// run knows those of a dead process by it and by their unheld lock.
constexpr const char kTemporaryPrefix[] = ".~ovt";

// The temporaries that exist now. Moves in place happen under the same lock,
// so that an interruption never falls between two of them.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::set<std::string>& Temporaries() {
  static std::set<std::string> paths;
  return paths;
}

// A directory listing, closed on every way out (a push_back may throw).
struct ListingClose {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, ListingClose>;

void RemoveTemporary(const std::string& path) {
  std::lock_guard lock(RegistryLock());
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  Temporaries().erase(path);
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
  const int fd = OpenRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A name of the tool's that nothing else in `directory` holds.
std::string TemporaryName(const std::string& directory) {
  static std::atomic<unsigned> counter{0};
  return directory + "/" + kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Removes temporaries that a dead process left in `directory`, once a run.
void RemoveStaleTemporaries(const std::string& directory) {
  std::lock_guard lock(RegistryLock());
  static std::set<std::string> looked_at;
  if (!looked_at.insert(directory).second) return;
  const Listing listing(::opendir(directory.c_str()));
  if (listing == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name.rfind(kTemporaryPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + sizeof kTemporaryPrefix - 1, nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    // A process of another pid namespace may hold it still.
    const int fd = OpenRetrying(directory + "/" + name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) stale.push_back(directory + "/" + name);
    ::close(fd);
  }
  for (const std::string& path : stale) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

// The file a write to `path` replaces, links followed as open() follows them
// (a dangling one too), so that a link stays a link.
std::string ResolveLinks(const std::string& path) {
  std::string resolved = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(resolved.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) break;
    link.resize(static_cast<std::size_t>(length));
    resolved = link.front() == '/' ? link : DirectoryOf(resolved) + "/" + link;
  }
  throw WorkError(path + ": cannot be written: " + SystemReason(ELOOP));
}

ToolError WriteFailure(const std::string& path, int error) {
  return WorkError(path + ": cannot be written: " + SystemReason(error));
}

// Forces a file made by a writer of its own (libpng) to storage.
void FlushPath(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDONLY);
  if (fd < 0) throw WriteFailure(path, errno);
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!flushed) throw WriteFailure(path, error);
}

// Owner and group where the process may set them (the group alone, for one
// of its own groups); the mode last, as a change of owner clears set-id bits.
void KeepOwnerAndMode(int fd, const struct stat& existing) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
  }
  ::fchmod(fd, existing.st_mode & 07777);
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  const Listing listing(::opendir(directory.c_str()));
  if (listing == nullptr) throw WorkError(directory + ": cannot be read: " + SystemReason(errno));
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// Removes a directory and all in it, its files on several threads: where the
// file system discards freed blocks at once, each unlink waits on the disk,
// which takes several at a time (threads that wait, whatever the processors).
void RemoveTreeOnThreads(const std::string& path) {
  std::vector<std::string> names;
  try {
    names = NamesIn(path);
  } catch (const ToolError&) {
  }
  const int directory = OpenRetrying(path, O_RDONLY | O_DIRECTORY);
  if (directory >= 0) {
    std::atomic<std::size_t> next{0};
    const auto unlink_some = [&] {
      for (std::size_t i; (i = next++) < names.size();) ::unlinkat(directory, names[i].c_str(), 0);
    };
    {
      std::vector<std::jthread> helpers;
      try {
        const std::size_t wanted = std::min<std::size_t>(8, names.size() / 64);
        for (std::size_t i = 1; i < wanted; ++i) helpers.emplace_back(unlink_some);
      } catch (const std::exception&) {
        // No thread to be had: this one unlinks them all.
      }
      unlink_some();
    }
    ::close(directory);
  }
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);  // what unlinkat leaves: directories in it, and the directory
}

sigset_t StoppingSignals() {
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGHUP);
  return stopping;
}

// Waits for a stopping signal, then removes every temporary and ends the process.
void TakeInterruptions() {
  const sigset_t stopping = StoppingSignals();
  int signal = 0;
  while (sigwait(&stopping, &signal) != 0) {
  }
  RegistryLock().lock();  // held for good: no move in place starts after this
  std::error_code ignored;
  for (const std::string& path : Temporaries()) {
    // A writer that opens its file by name (libpng) may make it again while the directory is emptied.
    for (int tries = 0; tries < 100 && std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
         ++tries) {
      std::filesystem::remove_all(path, ignored);
    }
  }
  const char message[] = "\norvel-subtitle: interrupted; its unfinished files are removed\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  ::_exit(128 + signal);
}

}  // namespace

std::string SystemReason(int error) {
  char buffer[256];
  // The GNU form returns the text, which may not be the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

void CheckReadableFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw WorkError(path + ": cannot be read: " + SystemReason(errno));
  if (S_ISDIR(info.st_mode)) throw WorkError(path + ": a directory, not a file");
  if (S_ISFIFO(info.st_mode)) throw WorkError(path + ": a FIFO; the tool reads files whole (save it to a file first)");
  if (!S_ISREG(info.st_mode)) throw WorkError(path + ": not a regular file (a device or a socket)");
}

std::string ReadFile(const std::string& path) {
  CheckReadableFile(path);
  // Not blocking: a FIFO put in its place since the check must not hang the tool.
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) throw WorkError(path + ": cannot be read: " + SystemReason(errno));
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw WorkError(path + ": not a regular file");
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw WorkError(path + ": out of memory for its " + std::to_string(info.st_size) + " bytes");
  } catch (const std::length_error&) {
    ::close(fd);
    throw WorkError(path + ": out of memory for its " + std::to_string(info.st_size) + " bytes");
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw WorkError(path + ": cannot be read: " + SystemReason(error));
    }
    if (got == 0) break;  // shrunk since the size was taken
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw WorkError("an empty output path");
  struct stat info;
  const bool exists = ::stat(path_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw WorkError(path_ + ": a directory, not a file");
  if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    // Written into as it is: a FIFO without a reader is said so at once rather than waited on.
    kind_ = Kind::kSpecial;
    fill_path_ = path_;
    fd_ = OpenRetrying(path_, O_WRONLY | O_NONBLOCK);
    if (fd_ < 0 && errno == ENXIO) throw WorkError(path_ + ": a FIFO that no process reads");
    if (fd_ < 0) throw WriteFailure(path_, errno);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  if (exists && !S_ISREG(info.st_mode)) throw WorkError(path_ + ": a block device or a socket, not written");
  // As the library's saves: a file the process may not write is not replaced behind its back.
  if (exists && ::access(path_.c_str(), W_OK) != 0) throw WriteFailure(path_, errno);
  target_ = ResolveLinks(path_);
  if (exists && info.st_nlink > 1) {
    // Every name of the file keeps showing the one file: rewritten in place.
    kind_ = Kind::kInPlace;
    fill_path_ = target_;
    fd_ = OpenRetrying(target_, O_WRONLY);
    if (fd_ < 0) throw WriteFailure(path_, errno);
    return;
  }
  const std::string directory = DirectoryOf(target_);
  // A file of a set in the making lies in a directory no reader sees yet, and
  // is forced to storage with the whole set when it is put in place. It is
  // opened outside the lock: an interruption removes the whole directory.
  bool in_staging;
  {
    std::lock_guard lock(RegistryLock());
    in_staging = Temporaries().count(directory) != 0;
  }
  if (in_staging) {
    kind_ = Kind::kInStaging;
    fill_path_ = target_;
    fd_ = OpenRetrying(target_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd_ < 0) throw WriteFailure(path_, errno);
    return;
  }
  RemoveStaleTemporaries(directory);
  fill_path_ = TemporaryName(directory);
  {
    std::lock_guard lock(RegistryLock());
    fd_ = OpenRetrying(fill_path_, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd_ >= 0) Temporaries().insert(fill_path_);
  }
  if (fd_ < 0) {
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM)) {
      // A writable file in a directory that takes no new file: overwritten in place.
      kind_ = Kind::kInPlace;
      fill_path_ = target_;
      fd_ = OpenRetrying(target_, O_WRONLY);
      if (fd_ < 0) throw WriteFailure(path_, errno);
      return;
    }
    throw WorkError(path_ + ": cannot be written: " + SystemReason(error) + " (making a new file in " + directory +
                    ")");
  }
  ::flock(fd_, LOCK_EX | LOCK_NB);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (kind_ == Kind::kReplaced && !committed_ && !fill_path_.empty()) RemoveTemporary(fill_path_);
}

void OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw WriteFailure(path_, errno);
    if (written == 0) throw WriteFailure(path_, EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void OutputFile::Flush() {
  if (kind_ == Kind::kSpecial) return;
  // What was written by descriptor ends here; a file libpng wrote is as long as it made it.
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end > 0 && ::ftruncate(fd_, end) != 0) throw WriteFailure(path_, errno);
  if (kind_ == Kind::kInStaging) {
    // Its writing to storage starts now, so that the set's one flush at the end waits for less.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return;
  }
  if (::fsync(fd_) != 0) throw WriteFailure(path_, errno);
  struct stat existing;
  if (kind_ == Kind::kReplaced && ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    KeepOwnerAndMode(fd_, existing);
  }
}

void OutputFile::MoveInPlace() {
  const int fd = std::exchange(fd_, -1);
  const bool closed = ::close(fd) == 0;
  if (!closed) throw WriteFailure(path_, errno);
  if (kind_ != Kind::kReplaced) {
    committed_ = true;
    return;
  }
  std::lock_guard lock(RegistryLock());
  if (::rename(fill_path_.c_str(), target_.c_str()) != 0) throw WriteFailure(path_, errno);
  Temporaries().erase(fill_path_);
  committed_ = true;
  // A staging directory is flushed once, when it is put in place.
  const std::string directory = DirectoryOf(target_);
  if (Temporaries().count(directory) == 0) SyncDirectory(directory);
}

void OutputFile::Commit() { CommitTogether({this}); }

void CommitTogether(std::initializer_list<OutputFile*> files) {
  for (OutputFile* file : files) file->Flush();
  // Only moves need the lock; a file written where it stands is only closed.
  std::unique_lock lock(RegistryLock(), std::defer_lock);
  if (std::any_of(files.begin(), files.end(),
                  [](const OutputFile* file) { return file->kind_ == OutputFile::Kind::kReplaced; })) {
    lock.lock();
  }
  for (OutputFile* file : files) file->MoveInPlace();
}

OutputDirectory::OutputDirectory(std::string path, std::function<bool(const std::string& name)> owned, std::string last)
    : path_(std::move(path)), last_(std::move(last)), owned_(std::move(owned)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  struct stat info;
  existed_ = ::stat(path_.c_str(), &info) == 0;
  if (existed_ && !S_ISDIR(info.st_mode)) throw WorkError(path_ + ": not a directory");
  std::string real = path_;
  if (existed_) {
    std::error_code error;
    real = std::filesystem::canonical(path_, error).string();
    if (error) throw WorkError(path_ + ": cannot be read: " + error.message());
  }
  const std::string parent = DirectoryOf(real);
  if (!existed_) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw WorkError(path_ + ": cannot be made: " + error.message());
  }
  // The whole directory is exchanged when nothing in it belongs to others and
  // it is neither a mount point nor where the process stands.
  whole_ = true;
  if (existed_) {
    struct stat above, here;
    if (::stat(parent.c_str(), &above) != 0 || above.st_dev != info.st_dev) whole_ = false;
    if (::stat(".", &here) == 0 && here.st_dev == info.st_dev && here.st_ino == info.st_ino) whole_ = false;
    for (const std::string& name : NamesIn(path_)) {
      if (name.rfind(kTemporaryPrefix, 0) != 0 && !owned_(name)) whole_ = false;
    }
  }
  int error = MakeStaging(whole_ ? parent : path_);
  if (error != 0 && whole_) {
    if (!existed_) throw WorkError(path_ + ": cannot be made: " + SystemReason(error));
    whole_ = false;
    error = MakeStaging(path_);
  }
  if (error != 0) {
    throw WorkError(path_ + ": cannot be written: " + SystemReason(error) + " (making a new directory in " +
                    DirectoryOf(staging_) + ")");
  }
  lock_ = OpenRetrying(staging_, O_RDONLY | O_DIRECTORY);
  if (lock_ >= 0) {
    ::flock(lock_, LOCK_EX | LOCK_NB);
    if (whole_ && existed_) KeepOwnerAndMode(lock_, info);
  }
  if (whole_) path_ = real;
}

int OutputDirectory::MakeStaging(const std::string& beside) {
  RemoveStaleTemporaries(beside);
  staging_ = TemporaryName(beside);
  std::lock_guard lock(RegistryLock());
  if (::mkdir(staging_.c_str(), 0777) != 0) return errno;
  Temporaries().insert(staging_);
  return 0;
}

OutputDirectory::~OutputDirectory() {
  if (lock_ >= 0) ::close(lock_);
  if (!committed_) RemoveTemporary(staging_);
}

void OutputDirectory::Commit() {
  // One flush of the file system for the whole set, rather than one a file.
  if (lock_ < 0 || ::syncfs(lock_) != 0) {
    for (const std::string& name : NamesIn(staging_)) FlushPath(staging_ + "/" + name);
    SyncDirectory(staging_);
  }
  if (!whole_) return CommitOneByOne();
  std::lock_guard lock(RegistryLock());
  if (!existed_) {
    if (::rename(staging_.c_str(), path_.c_str()) != 0) throw WriteFailure(path_, errno);
    Temporaries().erase(staging_);
  } else {
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0) {
      throw WriteFailure(path_, errno);
    }
    RemoveTreeOnThreads(staging_);  // now the earlier directory
    Temporaries().erase(staging_);
  }
  committed_ = true;
  SyncDirectory(DirectoryOf(path_));
}

void OutputDirectory::CommitOneByOne() {
  std::vector<std::string> names = NamesIn(staging_);
  std::stable_partition(names.begin(), names.end(), [&](const std::string& name) { return name != last_; });
  std::lock_guard lock(RegistryLock());
  for (const std::string& name : names) {
    if (::rename((staging_ + "/" + name).c_str(), (path_ + "/" + name).c_str()) != 0) {
      throw WriteFailure(path_ + "/" + name, errno);
    }
  }
  const std::set<std::string> made(names.begin(), names.end());
  for (const std::string& name : NamesIn(path_)) {
    if (owned_(name) && made.count(name) == 0) ::unlink((path_ + "/" + name).c_str());
  }
  RemoveTemporary(staging_);
  committed_ = true;
  SyncDirectory(path_);
}

ScratchDirectory::ScratchDirectory(bool in_memory) {
  std::error_code error;
  std::string directory = std::filesystem::temp_directory_path(error).string();
  if (error) throw WorkError("no temporary directory: " + error.message());
  if (in_memory && ::access("/dev/shm", W_OK | X_OK) == 0) directory = "/dev/shm";
  RemoveStaleTemporaries(directory);
  path_ = TemporaryName(directory);
  {
    std::lock_guard lock(RegistryLock());
    if (::mkdir(path_.c_str(), 0700) != 0) {
      throw WorkError(path_ + ": cannot be made: " + SystemReason(errno));
    }
    Temporaries().insert(path_);
  }
  lock_ = OpenRetrying(path_, O_RDONLY | O_DIRECTORY);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX | LOCK_NB);
}

ScratchDirectory::~ScratchDirectory() {
  if (lock_ >= 0) ::close(lock_);
  RemoveTemporary(path_);
}

void RemoveTemporariesOnInterrupt() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t stopping = StoppingSignals();
  // Every thread started later inherits the mask: only the one below takes them.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  try {
    std::thread(TakeInterruptions).detach();
  } catch (const std::exception&) {
    // No thread to be had: the signals keep their default action, which leaves temporaries.
    pthread_sigmask(SIG_UNBLOCK, &stopping, nullptr);
  }
}

Uninterrupted::Uninterrupted() { RegistryLock().lock(); }
Uninterrupted::~Uninterrupted() { RegistryLock().unlock(); }

}  // namespace tool
