#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <utility>

#include "platform/native_calls.h"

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

void FileBytes::Prefault(std::size_t filled) noexcept {
  if (data) FileSystem().prefault_pages(data.get(), std::min(filled, capacity));
}

void ReleaseWholePages(char* begin, std::size_t size) noexcept { FileSystem().release_whole_pages(begin, size); }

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
                                             native::ReleaseWholePages,
                                             native::PrefaultPages};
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
