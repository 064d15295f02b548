#include "png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rgba_png_encoder.h"

namespace orvel::png {
namespace {

struct Picture {
  const char* name;
  std::int32_t width, height;
  std::vector<std::uint32_t> pixels;
};

// Straight-alpha words of every kind: clear, opaque, translucent, and all four channels apart.
std::uint32_t Pattern(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) | (x % 3 == 0 ? 0xFF000000u : 0u);
}

Picture Make(const char* name, std::int32_t width, std::int32_t height, bool (*text_row)(std::int32_t)) {
  Picture picture{name, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * width + x] = text_row(y) ? Pattern(x, y) : 0xFF102030u;
    }
  }
  return picture;
}

// Widths whose rows of zeros end on every kind of remainder of the longest
// match (4 * width - 1 of 3, 259 = 258 + 1, 515 = 258 + 257, 7,679 bytes),
// with runs of repeated rows at the top, in the middle, at the bottom, alone,
// and pictures with none or nothing else.
std::vector<Picture> Pictures() {
  const auto band = [](std::int32_t y) { return y >= 3 && y < 6; };
  const auto alternate = [](std::int32_t y) { return y % 2 == 1; };
  const auto all = [](std::int32_t) { return true; };
  const auto none = [](std::int32_t) { return false; };
  const auto last = [](std::int32_t y) { return y == 8; };
  std::vector<Picture> pictures = {Make("1x1", 1, 1, all),          Make("1x9 band", 1, 9, band),
                                   Make("65x9 band", 65, 9, band),  Make("129x9 alternate", 129, 9, alternate),
                                   Make("2x9 plain", 2, 9, none),   Make("130x9 last row", 130, 9, last),
                                   Make("300x7 text", 300, 7, all), Make("1920x40 band", 1920, 40, band)};
  Picture gradient = Make("64x64 rows of their own", 64, 64, none);
  for (std::size_t i = 0; i < gradient.pixels.size(); ++i)
    gradient.pixels[i] = static_cast<std::uint32_t>(i / 64) << 24;
  pictures.push_back(std::move(gradient));
  return pictures;
}

TEST(PngFile, RgbaPicturesReadBackExactly) {
  const std::string path = (std::filesystem::temp_directory_path() / "orvel-png-file-test.png").string();
  for (const Picture& picture : Pictures()) {
    SCOPED_TRACE(picture.name);
    ASSERT_TRUE(WritePng(path, picture.pixels, picture.width, picture.height));
    std::vector<std::uint32_t> back;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(ReadPng(path, &back, &width, &height));
    EXPECT_EQ(width, picture.width);
    EXPECT_EQ(height, picture.height);
    EXPECT_EQ(back, picture.pixels);
  }
  std::filesystem::remove(path);
}

// A full-canvas picture of a little text codes its repeated rows in a few bytes each.
TEST(PngFile, RepeatedRowsCostLittle) {
  const Picture picture = Make("1920x1080", 1920, 1080, [](std::int32_t y) { return y >= 900 && y < 920; });
  const std::string bytes = EncodeRgbaPng(picture.pixels, picture.width, picture.height);
  EXPECT_LT(bytes.size(), 1080u * 60 + 20 * 1920 * 4 * 11 / 10);
}

// `picture` moved down by `offset` rows, the rows it leaves in `background`: what the tool's stacking makes.
std::vector<std::uint32_t> Moved(const Picture& picture, std::int32_t offset, std::uint32_t background) {
  std::vector<std::uint32_t> moved(picture.pixels.size(), background);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::int64_t from = std::int64_t{y} - offset;
    if (from < 0 || from >= picture.height) continue;
    std::copy_n(picture.pixels.begin() + from * picture.width, picture.width,
                moved.begin() + std::int64_t{y} * picture.width);
  }
  return moved;
}

// Moved up and down by a row, by a few, by all and past all, over the
// pictures' own plain colour (runs of repeated rows go on across the edge)
// and over another one.
TEST(PngFile, APictureCodedMovedIsThePictureMoved) {
  for (const Picture& picture : Pictures()) {
    for (const std::int32_t offset :
         {-picture.height - 5, -picture.height, -3, -1, 1, 2, picture.height - 1, picture.height, picture.height + 9}) {
      for (const std::uint32_t background : {0xFF102030u, 0x00000000u}) {
        SCOPED_TRACE(std::string(picture.name) + " moved " + std::to_string(offset));
        EXPECT_EQ(EncodeRgbaPng(picture.pixels, picture.width, picture.height, offset, background),
                  EncodeRgbaPng(Moved(picture, offset, background), picture.width, picture.height));
      }
    }
  }
}

TEST(PngFile, SizesThatAreNoPictureWriteNothing) {
  const std::vector<std::uint32_t> pixels(16);
  EXPECT_TRUE(EncodeRgbaPng(pixels, 0, 4).empty());
  EXPECT_TRUE(EncodeRgbaPng(pixels, 4, -1).empty());
  EXPECT_TRUE(EncodeRgbaPng(pixels, 4, 5).empty());  // more rows than the pixels hold
  EXPECT_FALSE(WritePng((std::filesystem::temp_directory_path() / "no-such-folder" / "x.png").string(), pixels, 4, 4));
}

}  // namespace
}  // namespace orvel::png
