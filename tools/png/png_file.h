// PNG files of the engine's pictures: the one PNG reader and writer of the tool,
// the demo and the tests (libpng reads them and writes palette ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::png {

// `pixels` are the engine's 0xAARRGGBB words (straight alpha), row by row.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::int32_t width,
              std::int32_t height);

// One byte a pixel, indices into `palette` (0xAARRGGBB words, at most 256):
// a palette image with its transparency.
bool WriteIndexedPng(const std::string& path, const std::vector<std::uint8_t>& indices, std::int32_t width,
                     std::int32_t height, const std::vector<std::uint32_t>& palette);

// Any PNG as 0xAARRGGBB words; false when it cannot be read.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>* pixels, std::int32_t* width, std::int32_t* height);

}  // namespace orvel::png
