#include "picture_files.h"

#include <cerrno>

#include "cues.h"
#include "files.h"
#include "png_file.h"
#include "rgba_png_encoder.h"

namespace tool {
namespace {

// libpng fills a palette picture's file by its path.
template <typename Write>
void WritePicture(const std::string& path, const Write& write) {
  OutputFile file(path);
  errno = 0;
  if (!write(file.temporary_path())) {
    throw WorkError(path + ": the picture could not be written" + (errno != 0 ? ": " + SystemReason(errno) : ""));
  }
  file.Commit();
}

}  // namespace

void WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::int32_t width,
              std::int32_t height, std::int32_t offset, std::uint32_t background) {
  const std::string bytes = orvel::png::EncodeRgbaPng(pixels, width, height, offset, background);
  if (bytes.empty()) throw WorkError(path + ": the picture could not be written: no PNG has its size");
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteIndexedPng(const std::string& path, const std::vector<std::uint8_t>& indices, std::int32_t width,
                     std::int32_t height, const std::vector<std::uint32_t>& palette) {
  WritePicture(path, [&](const std::string& into) {
    return orvel::png::WriteIndexedPng(into, indices, width, height, palette);
  });
}

// Cells have a 4 pixel gap around them: 3 columns of 320 pixel pictures at factor 4 give 3 * (80 +
// 4) + 4 = 256. Rows round up, so 7 pictures take 3. The pixel buffer must stay declared after the
// sheet sizes it is built from.
ContactSheet::ContactSheet(std::int32_t width, std::int32_t height, std::int32_t count, std::int32_t columns,
                           std::int32_t factor)
    : width_(width),
      height_(height),
      columns_(columns),
      factor_(factor),
      sheet_width_(columns * (width / factor + 4) + 4),
      sheet_height_(((count + columns - 1) / columns) * (height / factor + 4) + 4),
      sheet_(static_cast<std::size_t>(sheet_width_) * sheet_height_, 0xFF808080) {}

void ContactSheet::Place(std::int32_t index, const std::vector<std::uint32_t>& pixels) {
  const std::int32_t cell_width = width_ / factor_, cell_height = height_ / factor_;
  const std::int32_t left = 4 + (index % columns_) * (cell_width + 4), top = 4 + (index / columns_) * (cell_height + 4);
  for (std::int32_t y = 0; y < cell_height; ++y) {
    for (std::int32_t x = 0; x < cell_width; ++x) {
      // Channels are summed separately so that one cannot carry into the next.
      std::uint32_t sums[4] = {0, 0, 0, 0};
      for (std::int32_t dy = 0; dy < factor_; ++dy) {
        for (std::int32_t dx = 0; dx < factor_; ++dx) {
          const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * factor_ + dy) * width_ + x * factor_ + dx];
          for (int c = 0; c < 4; ++c) sums[c] += (pixel >> (8 * c)) & 0xFF;
        }
      }
      std::uint32_t averaged = 0;
      for (int c = 0; c < 4; ++c) averaged |= (sums[c] / static_cast<std::uint32_t>(factor_ * factor_)) << (8 * c);
      sheet_[static_cast<std::size_t>(top + y) * sheet_width_ + left + x] = averaged;
    }
  }
}

}  // namespace tool
