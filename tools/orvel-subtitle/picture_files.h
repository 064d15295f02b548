// The tool's pictures on disk: PNG files, a failure being a WorkError, and
// the contact sheet of many.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// `pixels` are the engine's 0xAARRGGBB words; with an `offset`, the picture
// moved down by so many rows (up when negative) over `background`, as
// MoveRows moves it.
void WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::int32_t width,
              std::int32_t height, std::int32_t offset = 0, std::uint32_t background = 0);

// One byte a pixel, indices into `palette` (0xAARRGGBB words, at most 256):
// a palette image with its transparency.
void WriteIndexedPng(const std::string& path, const std::vector<std::uint8_t>& indices, std::int32_t width,
                     std::int32_t height, const std::vector<std::uint32_t>& palette);

// One picture of many, each scaled down by `factor`, `columns` to a row.
class ContactSheet {
 public:
  ContactSheet(std::int32_t width, std::int32_t height, std::int32_t count, std::int32_t columns, std::int32_t factor);
  void Place(std::int32_t index, const std::vector<std::uint32_t>& pixels);
  void Write(const std::string& path) const { WritePng(path, sheet_, sheet_width_, sheet_height_); }

 private:
  std::int32_t width_, height_, columns_, factor_, sheet_width_, sheet_height_;
  std::vector<std::uint32_t> sheet_;
};

}  // namespace tool
