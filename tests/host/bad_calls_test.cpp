// Calls with null, negative, huge or otherwise bad arguments: each has the
// result the README's table of bad calls states, and nothing crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "support/hosts.h"
#include "support/test_platform.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

const std::filesystem::path kData = ORVEL_TEST_DATA_DIR;

// The document has one entry, so index 0 is the only valid one in the tests below.
ParserHost LoadedReader() {
  ParserHost reader = NewParser();
  EXPECT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  return reader;
}

TEST(BadCalls, NullPathsFailAndChangeNothing) {
  ParserHost reader = LoadedReader();
  EXPECT_EQ(reader->LoadFromFileW(nullptr), E_FAIL);
  EXPECT_EQ(reader->LoadFromFileA(nullptr), E_FAIL);
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  // The earlier document must survive both failed loads.
  EXPECT_EQ(count, 1);

  DumperHost writer = NewDumper();
  writer->AddSubtitle(1, nullptr, 0, 1, 0, 0);
  EXPECT_EQ(writer->SaveToFileW(nullptr), E_FAIL);
  EXPECT_EQ(writer->SaveToFileA(nullptr), E_FAIL);
  EXPECT_EQ(writer->SetFontName(nullptr), S_OK);
}

TEST(BadCalls, NullOutPointers) {
  ParserHost reader = LoadedReader();
  EXPECT_EQ(reader->GetSubtitleCount(nullptr), S_OK);
  // The same null pointer gives a different result without a document: having nothing loaded is
  // reported as a failure.
  EXPECT_EQ(NewParser()->GetSubtitleCount(nullptr), E_FAIL);
  // The 4 by 4 canvas needs exactly these 16 pixels. The values 7 and 5 are markers that show
  // whether a refused call wrote anything.
  std::vector<std::uint32_t> pixels(16, 7);
  std::int64_t time = 5;
  reader->SetCanvasSize(4, 4, 0);
  EXPECT_EQ(reader->RenderSubtitle(0, nullptr, &time, &time), E_POINTER);
  EXPECT_EQ(reader->RenderSubtitle(0, pixels.data(), nullptr, &time), E_POINTER);
  EXPECT_EQ(reader->RenderSubtitle(0, pixels.data(), &time, nullptr), E_POINTER);
  EXPECT_EQ(pixels[0], 7u);  // nothing touched
  EXPECT_EQ(time, 5);
}

TEST(BadCalls, ExtremeIndicesAreInvalidArguments) {
  ParserHost reader = LoadedReader();
  // One pixel is enough, as a bad index has to be refused before drawing.
  std::uint32_t pixel = 0;
  std::int64_t start = 0, end = 0;
  // 1 is the first index past the end of a one-entry document.
  for (std::int32_t index : {-1, 1, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(reader->RenderSubtitle(index, &pixel, &start, &end), E_INVALIDARG) << index;
  }
}

TEST(BadCalls, CanvasSizesThatCannotBeFilledFillNothing) {
  ParserHost reader = LoadedReader();
  std::vector<std::uint32_t> pixels(16, 7);
  std::int64_t start = 0, end = 0;
  // 65536 * 32768 is 2^31, one more than a signed 32-bit integer holds, so the product must not be
  // computed in that type.
  const std::int32_t sizes[][2] = {{-1, 5}, {0, 0}, {INT32_MIN, 1}, {INT32_MAX, INT32_MAX}, {65536, 32768}};
  for (const auto& size : sizes) {
    EXPECT_EQ(reader->SetCanvasSize(size[0], size[1], -1), S_OK);
    // Returns S_OK although nothing is filled, so the result alone does not tell a caller that a
    // picture was drawn.
    EXPECT_EQ(reader->RenderSubtitle(0, pixels.data(), &start, &end), S_OK);
    EXPECT_EQ(pixels[0], 7u) << size[0] << " by " << size[1];
  }
}

// The engine draws with the canvas of the load until told otherwise; a buffer
// sized for a smaller canvas set since ends at a page that may not be touched.
TEST(BadCalls, ARenderWritesOnlyTheCanvasOfTheCall) {
  ParserHost reader = NewParser();
  reader->SetCanvasSize(720, 576, 0);
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  std::int64_t start = 0, end = 0;
  for (const std::int32_t side : {64, 1, 0}) {
    SCOPED_TRACE(side);
    reader->SetCanvasSize(side, side, 0);
    GuardedPixels pixels(std::max(side * side, 1));
    EXPECT_EQ(reader->RenderSubtitle(0, pixels.data(), &start, &end), S_OK);
  }
}

TEST(BadCalls, PathsThatAreNoDocument) {
  TempDir dir;
  ParserHost reader = LoadedReader();
  // Nothing read: a success that says so.
  EXPECT_EQ(reader->LoadFromFileW(Wide(dir.path()).c_str()), S_FALSE);
  EXPECT_EQ(reader->LoadFromFileW(ORVEL_WIDE("")), S_FALSE);
  EXPECT_EQ(reader->LoadFromFileW(Wide(dir / "missing.xml").c_str()), S_FALSE);
  std::int32_t count = 0;
  reader->GetSubtitleCount(&count);
  EXPECT_EQ(count, 1);

  DumperHost writer = NewDumper();
  writer->AddSubtitle(1, nullptr, 0, 1, 0, 0);
  EXPECT_EQ(writer->SaveToFileW(Wide(dir.path()).c_str()), E_FAIL);
  EXPECT_EQ(writer->SaveToFileW(ORVEL_WIDE("")), E_FAIL);
  // Failed saves must not leave a partial or temporary file in the folder either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace orvel::testing
