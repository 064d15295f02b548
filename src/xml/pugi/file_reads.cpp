#include "xml/pugi/file_reads.h"

#include <algorithm>
#include <vector>

namespace orvel::xml::pugi_dom {

HRESULT ReadWholeFile(const WideString& path, platform::FileBytes* bytes, platform::WorkerPool& workers) {
  const platform::FileSystemCalls& calls = platform::FileSystem();
  std::size_t size = 0;
  platform::OpenFile file(calls.open_to_read(path, &size));
  if (!file.is_open()) return E_FAIL;
  bytes->Clear();
  bytes->Reserve(size + 1);  // room to see the end without growing
  bytes->PreferLargePages(size);
  // The copies out of the system's cache, and the page faults of the room
  // they fill, on threads of their own.
  const std::size_t parts = platform::WorkersFor(size, kBytesPerReader);
  if (parts > 1) {
    std::vector<char> whole(parts, 0);
    workers.Run(parts, [&](std::size_t part) {
      const std::size_t end = size * (part + 1) / parts;
      std::size_t at = size * part / parts;
      for (std::ptrdiff_t got = 1; at < end && got > 0; at += static_cast<std::size_t>(got)) {
        got = std::max<std::ptrdiff_t>(calls.read_at(file.get(), bytes->data.get() + at, end - at, at), 0);
      }
      whole[part] = at == end;
    });
    // A part that ended early (the file changed, or a read failed) leaves a
    // gap: the file is read again, from its start.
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
  const platform::FileSystemCalls& calls = platform::FileSystem();
  std::size_t size = 0;
  platform::OpenFile file(calls.open_to_read(path, &size));
  if (!file.is_open()) return E_FAIL;
  std::size_t offset = 0;
  return read(size, [&](char* into, std::size_t room) {
    const std::ptrdiff_t got = calls.read_at(file.get(), into, room, offset);
    if (got > 0) offset += static_cast<std::size_t>(got);
    return got;
  });
}

}  // namespace orvel::xml::pugi_dom
