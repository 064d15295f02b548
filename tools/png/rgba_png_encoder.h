// A whole-canvas picture as PNG bytes, made fast for what such pictures are:
// a few rows of text on rows that repeat the one above.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::png {

// The bytes of an 8-bit RGBA PNG of `pixels` (0xAARRGGBB words, row by row),
// as a decoder reads them back exactly. Rows equal to the row above are coded
// as the "up" filter's zeros in runs of distance-one matches, which cost next
// to nothing to write; other rows go unfiltered through zlib at its fastest
// level. Empty when the sizes are not those of a PNG.
std::string EncodeRgbaPng(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height);

// The same picture moved down by `offset` rows (up when negative), the rows
// it leaves showing `background`: the bytes of the moved picture, without
// moving it.
std::string EncodeRgbaPng(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height,
                          std::int32_t offset, std::uint32_t background);

}  // namespace orvel::png
