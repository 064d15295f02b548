// The system calls that files are read and written with, as a table a test
// may replace, whole-file writes, and a save that never loses the file
// already at its target. Paths are UTF-16; on Linux they reach the system in the
// narrow encoding, and a path that encoding cannot hold exactly fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "orvel_subtitle.h"
#include "text/wide_string.h"

namespace orvel::platform {

// The bytes of a whole file. The storage is not cleared before the read fills
// it: documents are large, and a second pass over them costs as much as the read.
// It comes from the C library's allocator unless the reader names other
// functions: bytes handed on to a library that frees them itself come from
// that library's.
struct FileBytes {
  using Allocate = void* (*)(std::size_t);
  using Free = void (*)(void*);
  struct Freeing {
    Free free;
    void operator()(char* bytes) const { free(bytes); }
  };

  FileBytes() = default;
  FileBytes(Allocate allocate_with, Free free_with) : allocate(allocate_with), data(nullptr, Freeing{free_with}) {}
  // Empty bytes with room for `needed`, from the library's allocator, about to
  // be written once. A room of many large pages starts where one does, so
  // that all of it may be backed by them; a smaller room comes as the
  // allocator gives it, which is the same memory a room of that size had
  // before: pages already there, with no fault at all.
  static FileBytes ToWrite(std::size_t needed);

  Allocate allocate = std::malloc;
  std::unique_ptr<char, Freeing> data{nullptr, Freeing{std::free}};
  std::size_t size = 0;
  std::size_t capacity = 0;

  // Room for `needed` bytes in all, keeping those read so far.
  void Reserve(std::size_t needed) {
    if (needed <= capacity) return;
    std::unique_ptr<char, Freeing> grown(static_cast<char*>(allocate(needed)), data.get_deleter());
    if (!grown) throw std::bad_alloc();
    std::copy_n(data.get(), size, grown.get());
    data = std::move(grown);
    capacity = needed;
  }
  // Asks for the first `filled` bytes of the room, about to be written, to be
  // backed by large pages where they fill them: a page fault every two
  // megabytes instead of every four kilobytes.
  void PreferLargePages(std::size_t filled) noexcept;
  // Backs the first `filled` bytes of the room, sure to be written, with
  // memory in one call: a fresh room then takes no fault a page.
  void Prefault(std::size_t filled) noexcept;
  // Empty, with no storage; the functions stay.
  void Clear() {
    data.reset();
    size = capacity = 0;
  }
};

// Gives the pages wholly inside [begin, begin + size) of such bytes back to
// the system once nothing will read them again: they read as zeros after.
void ReleaseWholePages(char* begin, std::size_t size) noexcept;

// A file's content as it is made: handed to `write` piece by piece, in order.
// `write` returns false once writing failed; what comes after is not written.
using WritePiece = std::function<bool(std::string_view piece)>;
using FileContent = std::function<void(const WritePiece& write)>;

// What a plain write to a save's path would open, links followed.
enum class SaveTarget {
  kNew,         // nothing there yet
  kFile,        // a regular file the process may write, of one name
  kLinkedFile,  // the same with other hard links: replacing it would part them
  kStream,      // a FIFO or character device: written through, never replaced
  kRefused,     // a directory, another kind of file, or a file the process may not write
};

// An open file: a descriptor on Linux, a handle on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

enum class Creation { kCreated, kExists, kRefused, kFailed };

// The system calls that loads and saves are made of, one entry a call, so
// that a test can make any of them fail on every platform, on whichever
// thread a read or a save makes it. Paths are UTF-16.
struct FileSystemCalls {
  // Opens a regular file to read, and the size the system gives it then;
  // kNoFile when it cannot, or the path names no regular file.
  FileHandle (*open_to_read)(const WideString& path, std::size_t* size);
  // Up to `room` bytes from `offset` into `into`: how many, 0 at the end, -1
  // on failure. Several threads may read one file at once.
  std::ptrdiff_t (*read_at)(FileHandle file, char* into, std::size_t room, std::size_t offset);
  // Opens an existing file to write, emptied first when `empty` is set; a
  // FIFO without a reader fails at once instead of waiting for one.
  FileHandle (*open_to_write)(const WideString& path, bool empty);
  // Writes some of `size` bytes: how many, or -1 on failure.
  std::ptrdiff_t (*write)(FileHandle file, const char* bytes, std::size_t size);
  // Starts the bytes written at [from, to) on their way to storage, without
  // waiting; where the system has no such call, nothing.
  void (*start_writeback)(FileHandle file, std::size_t from, std::size_t to);
  // Forces what was written to storage.
  bool (*flush)(FileHandle file);
  // False when closing reports a write that failed late.
  bool (*close)(FileHandle file);
  // A new, empty file at `path`, never one that exists.
  Creation (*create_new_file)(const WideString& path);
  SaveTarget (*inspect_save_target)(const WideString& path);
  // The file a save to `path` replaces: links followed, relative paths made full.
  HRESULT (*resolve_save_target)(const WideString& path, WideString* target);
  // Moves `source` over `target` in one step (the rename); an existing
  // target's permissions, owner and group go to the moved file where the
  // process may set them. On failure both files stay as they were.
  HRESULT (*move_file_over)(const WideString& source, const WideString& target);
  // Safe in destructors: it never throws.
  void (*remove_file)(const WideString& path) noexcept;
  // Asks for the whole large pages in [begin, begin + size) to be backed by
  // large pages when first touched.
  void (*prefer_large_pages)(char* begin, std::size_t size) noexcept;
  // Gives the pages wholly inside [begin, begin + size) back to the system.
  void (*release_whole_pages)(char* begin, std::size_t size) noexcept;
  // Backs the whole pages in [begin, begin + size) at once, before they are written.
  void (*prefault_pages)(char* begin, std::size_t size) noexcept;
};
constexpr HRESULT kDirectoryRefused = static_cast<HRESULT>(0x80070005);  // E_ACCESSDENIED

// The platform's own calls.
const FileSystemCalls& SystemFileSystemCalls();
// The calls in use: the platform's own, unless a test replaced some.
FileSystemCalls& FileSystem();

// A file opened through FileSystem(), closed through it on every way out.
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

// Replaces the content of the existing file at `path` with every piece of
// `content`; not yet forced to storage.
HRESULT WriteWholeFile(const WideString& path, const FileContent& content);

// Has `write` create the file at `target`, which it is handed as a path to
// write, so that the file already there is never lost: `write` fills a new
// file beside the target, which is forced to storage and moved over it in one
// step, keeping its permissions, owner and group. A target that is a symbolic
// link stays one; the file it points to is replaced. A file the process may
// not write is refused, and a FIFO or device is written through. Two kinds of
// file are overwritten in place and flushed, as a plain save would do it, with
// no earlier file kept: one with other hard links, and one in a directory that
// refuses new files. On failure nothing is left behind.
HRESULT SaveFile(const WideString& target, const std::function<HRESULT(const WideString& path)>& write);

}  // namespace orvel::platform
