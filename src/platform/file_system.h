// Whole-file reads and writes, and the pieces of a save that never loses the
// file already at the target: write a new file beside it, then move it over.
// Paths are UTF-16; on Linux they reach the system in the narrow encoding.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "orvel_subtitle.h"
#include "text/wide_string.h"

namespace orvel::platform {

// The bytes of a whole file. The storage is not cleared before the read fills
// it: documents are large, and a second pass over them costs as much as the read.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;

  // Room for `needed` bytes in all, keeping those read so far.
  void Reserve(std::size_t needed) {
    if (needed <= capacity) return;
    auto grown = std::make_unique_for_overwrite<char[]>(needed);
    std::copy_n(data.get(), size, grown.get());
    data = std::move(grown);
    capacity = needed;
  }
};

// The whole content of a regular file; E_FAIL when it cannot be read.
HRESULT ReadWholeFile(const WideString& path, FileBytes* bytes);

// Creates a new, empty file of a unique name in the directory of `target`.
HRESULT CreateFileBeside(const WideString& target, WideString* created);

// Replaces the content of the file at `path`, forced to storage before it returns.
HRESULT WriteWholeFile(const WideString& path, std::string_view bytes);

// Moves `source` over `target` in one step; an existing target keeps its
// permissions. On failure both files stay as they were.
HRESULT MoveFileOver(const WideString& source, const WideString& target);

// Safe in destructors: it never throws.
void RemoveFile(const WideString& path) noexcept;

}  // namespace orvel::platform
