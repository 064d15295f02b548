#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "platform/native_calls.h"
#include "platform/worker_threads.h"

namespace orvel::platform {
namespace {

// A file that is removed when the save that made it does not complete.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (!path.empty()) FileSystem().remove_file(path);
  }
  WideString path;
};

// An open file, closed on every way out.
class OpenFile {
 public:
  explicit OpenFile(FileHandle handle) : handle_(handle) {}
  ~OpenFile() {
    if (is_open()) FileSystem().close(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool is_open() const { return handle_ != kNoFile; }
  FileHandle get() const { return handle_; }
  // Closing can report a write that failed late; it must be looked at.
  bool Close() { return FileSystem().close(std::exchange(handle_, kNoFile)); }

 private:
  FileHandle handle_;
};

// Forces the file at `path`, written by now, to storage.
HRESULT FlushFile(const WideString& path) {
  OpenFile file(FileSystem().open_to_write(path, false));
  if (!file.is_open() || !FileSystem().flush(file.get())) return E_FAIL;
  return file.Close() ? S_OK : E_FAIL;
}

// A new, empty file of a unique, short name in the directory of `target`;
// kDirectoryRefused when that directory takes no new file.
HRESULT CreateFileBeside(const WideString& target, WideString* created) {
  // A short name of fixed length: a target whose name is near the system's
  // limit still gets a temporary file beside it.
  const WideString prefix = native::DirectoryPart(target) + ORVEL_WIDE(".~ovs");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    WideString candidate = prefix + WideString(suffix, suffix + 8);  // before the file exists: this may throw
    switch (FileSystem().create_new_file(candidate)) {
      case Creation::kCreated:
        *created = std::move(candidate);
        return S_OK;
      case Creation::kExists:
        continue;
      case Creation::kRefused:
        return kDirectoryRefused;
      case Creation::kFailed:
        return E_FAIL;
    }
  }
  return E_FAIL;
}

}  // namespace

FileBytes FileBytes::ToWrite(std::size_t needed) {
  // The C library keeps memory for rooms of up to 32 MB and maps larger ones afresh.
  constexpr std::size_t kManyLargePages = 16 * native::kLargePageBytes;
  constexpr std::align_val_t kAlignment{native::kLargePageBytes};
  FileBytes bytes = needed >= kManyLargePages
                        ? FileBytes([](std::size_t size) { return ::operator new(size, kAlignment, std::nothrow); },
                                    [](void* room) { ::operator delete(room, kAlignment); })
                        : FileBytes([](std::size_t size) { return ::operator new(size, std::nothrow); },
                                    [](void* room) { ::operator delete(room); });
  bytes.Reserve(needed);
  return bytes;
}

void FileBytes::PreferLargePages(std::size_t filled) noexcept {
  if (data) FileSystem().prefer_large_pages(data.get(), std::min(filled, capacity));
}

void ReleaseWholePages(char* begin, std::size_t size) noexcept { FileSystem().release_whole_pages(begin, size); }

HRESULT ReadWholeFile(const WideString& path, FileBytes* bytes) {
  const FileSystemCalls& calls = FileSystem();
  std::size_t size = 0;
  OpenFile file(calls.open_to_read(path, &size));
  if (!file.is_open()) return E_FAIL;
  bytes->Clear();
  bytes->Reserve(size + 1);  // room to see the end without growing
  bytes->PreferLargePages(size);
  // A large file is read in parts at once: the copies out of the system's
  // cache, and the page faults of the room they fill, on threads of their own.
  constexpr std::size_t kBytesPerWorker = std::size_t{1} << 20;
  const std::size_t parts = WorkersFor(size, kBytesPerWorker);
  if (parts > 1) {
    std::vector<char> whole(parts, 0);
    RunOnWorkers(parts, [&](std::size_t part) {
      const std::size_t end = size * (part + 1) / parts;
      std::size_t at = size * part / parts;
      for (std::ptrdiff_t got = 1; at < end && got > 0; at += static_cast<std::size_t>(got)) {
        got = std::max<std::ptrdiff_t>(calls.read_at(file.get(), bytes->data.get() + at, end - at, at), 0);
      }
      whole[part] = at == end;
    });
    // A file that changed while it was read is read again, from its start.
    bytes->size = std::all_of(whole.begin(), whole.end(), [](char part) { return part != 0; }) ? size : 0;
  }
  for (;;) {  // the rest up to the end: all of a small file
    if (bytes->size == bytes->capacity) bytes->Reserve(2 * bytes->capacity);  // it grew
    const std::ptrdiff_t got =
        calls.read_at(file.get(), bytes->data.get() + bytes->size, bytes->capacity - bytes->size, bytes->size);
    if (got < 0) return E_FAIL;
    if (got == 0) return S_OK;
    bytes->size += static_cast<std::size_t>(got);
  }
}

HRESULT ReadFileInOrder(const WideString& path, const OrderedRead& read) {
  const FileSystemCalls& calls = FileSystem();
  std::size_t size = 0;
  OpenFile file(calls.open_to_read(path, &size));
  if (!file.is_open()) return E_FAIL;
  std::size_t offset = 0;
  return read(size, [&](char* into, std::size_t room) {
    const std::ptrdiff_t got = calls.read_at(file.get(), into, room, offset);
    if (got > 0) offset += static_cast<std::size_t>(got);
    return got;
  });
}

HRESULT WriteWholeFile(const WideString& path, const FileContent& content) {
  const FileSystemCalls& calls = FileSystem();
  OpenFile file(calls.open_to_write(path, true));
  if (!file.is_open()) return E_FAIL;
  // Every megabyte or so starts on its way to storage while the rest is
  // made, so the flush that follows waits for little more than the last of
  // it; a small file goes to storage in one request, at the flush.
  constexpr std::size_t kWritebackBytes = std::size_t{1} << 20;
  bool written_all = true;
  std::size_t offset = 0, unsent = 0;
  content([&](std::string_view bytes) {
    while (written_all && !bytes.empty()) {
      const std::ptrdiff_t written = calls.write(file.get(), bytes.data(), bytes.size());
      if (written <= 0) written_all = false;
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<std::size_t>(written);
      }
    }
    if (written_all && offset - unsent >= kWritebackBytes) {
      calls.start_writeback(file.get(), unsent, offset);
      unsent = offset;
    }
    return written_all;
  });
  return file.Close() && written_all ? S_OK : E_FAIL;
}

const FileSystemCalls& SystemFileSystemCalls() {
  static constexpr FileSystemCalls kCalls = {native::OpenToRead,
                                             native::ReadAt,
                                             native::OpenToWrite,
                                             native::Write,
                                             native::StartWriteback,
                                             native::Flush,
                                             native::Close,
                                             native::CreateNewFile,
                                             native::InspectSaveTarget,
                                             native::ResolveSaveTarget,
                                             native::MoveFileOver,
                                             native::RemoveFile,
                                             native::PreferLargePages,
                                             native::ReleaseWholePages};
  return kCalls;
}

FileSystemCalls& FileSystem() {
  static FileSystemCalls calls = SystemFileSystemCalls();
  return calls;
}

HRESULT SaveFile(const WideString& target, const std::function<HRESULT(const WideString& path)>& write) {
  const FileSystemCalls& calls = FileSystem();
  const SaveTarget kind = calls.inspect_save_target(target);
  const auto in_place = [&] {
    const HRESULT written = write(target);
    return written < 0 ? written : FlushFile(target);
  };
  switch (kind) {
    case SaveTarget::kRefused:
      return E_FAIL;
    case SaveTarget::kStream:  // nothing to keep, nothing to flush
      return write(target) < 0 ? E_FAIL : S_OK;
    case SaveTarget::kLinkedFile:  // a new file would leave the other names with the old content
      return in_place();
    case SaveTarget::kNew:
    case SaveTarget::kFile:
      break;
  }
  WideString resolved;
  if (calls.resolve_save_target(target, &resolved) < 0) return E_FAIL;
  TemporaryFile temporary;
  const HRESULT created = CreateFileBeside(resolved, &temporary.path);
  // No new file may go beside it: overwrite in place, as a plain save does.
  if (created == kDirectoryRefused && kind == SaveTarget::kFile) return in_place();
  if (created < 0) return E_FAIL;
  HRESULT result = write(temporary.path);
  if (result >= 0) result = FlushFile(temporary.path);
  if (result >= 0) result = calls.move_file_over(temporary.path, resolved);
  if (result >= 0) temporary.path.clear();  // it is the target now
  return result;
}

}  // namespace orvel::platform
