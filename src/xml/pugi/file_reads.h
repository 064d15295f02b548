// How the backend reads a document's file: whole, a large one in parts on
// the load's workers, or in order piece by piece for a reader that turns it
// into another form as it comes. Every read goes through the platform's
// table of calls (platform::FileSystem), which tests replace to fault them.
#pragma once

#include <cstddef>
#include <functional>

#include "orvel_subtitle.h"
#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "text/wide_string.h"

namespace orvel::xml::pugi_dom {

// How many bytes a worker reads at least.
inline constexpr std::size_t kBytesPerReader = std::size_t{1} << 20;

// The whole content of a regular file; E_FAIL when it cannot be read. A file
// of several times kBytesPerReader is read in parts on `workers`; one that
// changed while it was read so is read again, whole, on the calling thread.
HRESULT ReadWholeFile(const WideString& path, platform::FileBytes* bytes, platform::WorkerPool& workers);

// A file's next bytes, read in order into `room` bytes at `into`: how many,
// 0 at the end, -1 on failure.
using ReadNext = std::function<std::ptrdiff_t(char* into, std::size_t room)>;
// What reads a file in order, from the size the system reported at opening
// and the reads of its bytes; its result is the whole read's.
using OrderedRead = std::function<HRESULT(std::size_t size, const ReadNext& next)>;

// A regular file read by `read` in order; E_FAIL when it cannot be opened.
HRESULT ReadFileInOrder(const WideString& path, const OrderedRead& read);

}  // namespace orvel::xml::pugi_dom
