// Whole-file reads and writes, and a save that never loses the file already
// at its target. Paths are UTF-16; on Linux they reach the system in the
// narrow encoding, and a path that encoding cannot hold exactly fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>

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

// A file's next bytes, read in order into `room` bytes at `into`: how many,
// 0 at the end, -1 on failure.
using ReadNext = std::function<std::ptrdiff_t(char* into, std::size_t room)>;
// What reads a file in order, from the size the system reported at opening
// and the reads of its bytes; its result is the whole read's.
using OrderedRead = std::function<HRESULT(std::size_t size, const ReadNext& next)>;

// What a plain write to a save's path would open, links followed.
enum class SaveTarget {
  kNew,         // nothing there yet
  kFile,        // a regular file the process may write, of one name
  kLinkedFile,  // the same with other hard links: replacing it would part them
  kStream,      // a FIFO or character device: written through, never replaced
  kRefused,     // a directory, another kind of file, or a file the process may not write
};

// The system calls loads and saves are made of, in one table, so that tests
// can make any of them fail on every platform. Paths are UTF-16.
struct FileSystemCalls {
  // The whole content of a regular file; E_FAIL when it cannot be read.
  HRESULT (*read_whole_file)(const WideString& path, FileBytes* bytes);
  // A regular file read by `read` in order, for a reader that turns it into
  // another form as it comes; E_FAIL when it cannot be opened.
  HRESULT (*read_file_in_order)(const WideString& path, const OrderedRead& read);
  // Replaces the content of the existing file at `path` with every piece of
  // `content`; not yet forced to storage.
  HRESULT (*write_whole_file)(const WideString& path, const FileContent& content);
  // The file a save to `path` replaces: links followed, relative paths made full.
  HRESULT (*resolve_save_target)(const WideString& path, WideString* target);
  // A new, empty file of a unique, short name in the directory of `target`;
  // kDirectoryRefused when that directory takes no new file.
  HRESULT (*create_file_beside)(const WideString& target, WideString* created);
  SaveTarget (*inspect_save_target)(const WideString& path);
  HRESULT (*flush_file)(const WideString& path);
  // Moves `source` over `target` in one step; an existing target's
  // permissions, owner and group go to the moved file where the process may
  // set them. On failure both files stay as they were.
  HRESULT (*move_file_over)(const WideString& source, const WideString& target);
  // Safe in destructors: it never throws.
  void (*remove_file)(const WideString& path) noexcept;
};
constexpr HRESULT kDirectoryRefused = static_cast<HRESULT>(0x80070005);  // E_ACCESSDENIED

// The platform's own calls.
const FileSystemCalls& SystemFileSystemCalls();
// Those of them that are the same on every platform, over its native calls.
HRESULT ReadWholeFile(const WideString& path, FileBytes* bytes);
HRESULT ReadFileInOrder(const WideString& path, const OrderedRead& read);
HRESULT CreateFileBeside(const WideString& target, WideString* created);
// The calls in use: the platform's own, unless a test replaced some.
FileSystemCalls& FileSystem();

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
