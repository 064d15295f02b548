// UTF-16 files made UTF-8 for pugixml, several times faster than pugixml's
// own conversion and with XML's rule for a lone surrogate, which pugixml drops:
// such a file is no document.
#pragma once

#include <cstddef>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "text/wide_string.h"

namespace orvel::xml::pugi_dom {

// A file that pugixml reads as UTF-16 little endian: a byte order mark that
// is not the start of UTF-32's, in a file of four bytes or more.
bool IsUtf16LittleEndian(const char* start, std::size_t size);

// UTF-16 in the other forms pugixml takes, turned into the little-endian form
// above, so that one conversion reads every UTF-16 file: big-endian with a
// byte order mark, and either order without one, which pugixml recognises by
// a first "<". False for other text.
bool AsUtf16LittleEndian(platform::FileBytes& text);

// How many UTF-16 units a thread converts at least.
inline constexpr std::size_t kUnitsPerWorker = std::size_t{1} << 18;

// Such a file in UTF-8 into `utf8` (a byte order mark becomes UTF-8's, which
// the parser skips); the file's storage is freed before the parse. False for
// a file that holds a lone surrogate. A large file is converted in parts on
// `workers`, each measured first and then written where it belongs. A
// large text is on large pages from its first byte: where its length is not
// known, all of its room, whose pages past the end are never touched.
bool AsUtf8(platform::FileBytes utf16, platform::FileBytes* utf8, platform::WorkerPool& workers);

// The same conversion as the file is read, for a file that would be
// converted in one part: a piece at a time, each while it is still in the
// cache, the file never in memory whole. kWhole: a file to read whole, of
// another encoding or to be converted in parts; kFailed also for a file that
// holds a lone surrogate.
enum class PieceRead { kConverted, kWhole, kFailed };
PieceRead ReadAsUtf8InPieces(const WideString& path, platform::FileBytes* utf8);

}  // namespace orvel::xml::pugi_dom
