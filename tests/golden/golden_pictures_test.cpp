// Golden pictures, as data: each folder of tests/data/golden/ holds a small
// document, the picture its first entry draws (expected.png) and the case
// (canvas, colours, tolerance). Each is loaded and drawn through the public
// interface with the reference engine. ORVEL_UPDATE_GOLDEN=1 rewrites the
// pictures, only on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvel_subtitle.h"
#include "png_file.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(ORVEL_TEST_DATA_DIR) / "golden";

// A line missing from case.txt leaves zeros: no tolerance then demands an exact match, and no
// canvas fails the size check in the test.
struct Case {
  std::int32_t width = 0, height = 0;
  std::uint32_t face = 0, background = 0, border = 0;
  int channel_tolerance = 0, pixel_tolerance = 0;
};

// case.txt: lines of a keyword and numbers; '#' starts a comment.
Case ReadCase(const std::filesystem::path& path) {
  Case c;
  std::ifstream in(path);
  // Comments need no handling of their own: a first word starting with '#' matches no keyword. A
  // misspelt keyword is skipped just as quietly.
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "canvas") words >> c.width >> c.height;
    // std::hex stays set on its stream, but each line has a new one, so canvas and tolerance are
    // still read as decimal.
    if (keyword == "colors") words >> std::hex >> c.face >> c.background >> c.border;
    if (keyword == "tolerance") words >> c.channel_tolerance >> c.pixel_tolerance;
  }
  return c;
}

std::vector<std::filesystem::path> Cases() {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(kGolden)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  return folders;
}

TEST(GoldenPictures, EachDocumentDrawsItsPicture) {
  const auto folders = Cases();
  // Without this, an empty folder would pass with nothing drawn.
  ASSERT_FALSE(folders.empty()) << kGolden;
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.filename().string());
    const Case c = ReadCase(folder / "case.txt");
    // Fatal assertions inside the loop end the whole test, so later folders are not drawn; a
    // picture mismatch is not fatal and lets them go on.
    ASSERT_GT(c.width * c.height, 0);
    OrvelParserHost reader(GetSubtitleParserHost());
    reader->SetCanvasSize(c.width, c.height, 0);
    reader->SetRenderColors(c.face, c.background, c.border);
    ASSERT_EQ(reader->LoadFromFileW(Wide(folder / "document.xml").c_str()), S_OK) << "no engine?";
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
    std::int64_t start = 0, end = 0;
    ASSERT_EQ(reader->RenderSubtitle(0, pixels.data(), &start, &end), S_OK);

    const std::string expected_path = (folder / "expected.png").string();
    // After an update the new file is still read back and compared, which also checks that writing
    // and reading a PNG preserves the pixels.
    if (std::getenv("ORVEL_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(png::WritePng(expected_path, pixels, c.width, c.height));
    }
    std::vector<std::uint32_t> expected;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(png::ReadPng(expected_path, &expected, &width, &height)) << expected_path;
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    int differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = (pixels[i] >> shift) & 0xFF, b = (expected[i] >> shift) & 0xFF;
        // With a tolerance of 2, channel values 0x10 and 0x13 differ by 3 and count. Alpha is
        // compared too, and the break counts a pixel once however many channels differ.
        if (std::abs(a - b) > c.channel_tolerance) {
          ++differing;
          break;
        }
      }
    }
    EXPECT_LE(differing, c.pixel_tolerance) << differing << " pixels differ";
  }
}

}  // namespace
}  // namespace orvel::testing
