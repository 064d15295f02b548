#include "title/style_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/call_log.h"
#include "title/title_engine.h"

namespace orvel {
namespace {

using testing::Call;
using testing::CallNames;
using testing::LastCall;
using testing::LastRecord;
using testing::TakeCalls;

class StyleTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on with a null
    // engine.
    ASSERT_NE(engine_.get(), nullptr) << "the recording engine must be on the library path";
    // Drops what was recorded before the test, so that the first transfer's list holds its own
    // calls only.
    TakeCalls();
  }

  // Runs a transfer and returns its calls.
  std::vector<Call> Transfer() {
    EXPECT_EQ(TransferStyle(engine_.get(), style_, render_, canvas_), S_OK);
    std::vector<Call> calls = TakeCalls();
    EXPECT_EQ(CallNames(calls), testing::kStyleTransferCalls);
    return calls;
  }

  // The record one transfer hands over with the set of that name.
  template <typename Record>
  Record Sent(const std::string& set) {
    // Runs a whole transfer for a single record. A test that needs several records calls Transfer
    // once and picks them from its list, so that they belong to the same run.
    return LastRecord<Record>(Transfer(), set);
  }

  TitleEngine engine_;
  SubtitleStyle style_;
  RenderSettings render_;
  EngineCanvas canvas_;
};

// Byte ranges [begin, end) of each record that the host writes.
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST_F(StyleTransfer, GetsChangesAndSetsSevenRecordsInOrderLeavingEngineBytesAlone) {
  struct Expected {
    const char* get;
    int get_position;
    const char* set;
    int set_position;
    Ranges owned;
  };
  // The rows stand in call order, which is not the order of the positions: the aspect record goes
  // last although its positions are lower than the paragraph's. In each row the get position is
  // eight above the set position. Ranges are half open, so the font's {0, 12} is six UTF-16 units
  // of two bytes, and {16, 17} is a single byte.
  const std::vector<Expected> expected = {
      {"GetFontInfo", 13, "SetFontInfo", 5, {{0, 12}, {64, 65}, {68, 80}}},  // "Arial" and its NUL
      {"GetFaceInfo", 14, "SetFaceInfo", 6, {{0, 12}, {16, 17}}},
      {"GetBorderInfo", 15, "SetBorderInfo", 7, {{0, 16}, {20, 21}}},
      {"GetShadowInfo", 16, "SetShadowInfo", 8, {{0, 21}, {24, 40}}},
      {"GetParagraphInfo", 18, "SetParagraphInfo", 10, {{0, 4}}},
      {"GetCanvasInfo", 20, "SetCanvasInfo", 12, {{8, 12}, {20, 52}}},
      {"GetAspectInfo", 17, "SetAspectInfo", 9, {{0, 4}}},
  };
  const std::vector<Call> calls = Transfer();
  // Fatal, since the loop indexes the list by row: row 3 reads calls 6 and 7.
  ASSERT_EQ(calls.size(), 2 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Call& get = calls[2 * i];
    const Call& set = calls[2 * i + 1];
    SCOPED_TRACE(expected[i].set);
    EXPECT_EQ(get.name, expected[i].get);
    EXPECT_EQ(get.position, expected[i].get_position);
    EXPECT_EQ(set.name, expected[i].set);
    EXPECT_EQ(set.position, expected[i].set_position);
    EXPECT_EQ(get.arguments[0], 0);
    EXPECT_EQ(get.arguments[1], 0);
    // The sizes must hold before the loop below indexes both records with the same byte number.
    ASSERT_EQ(get.record.size(), 256u);  // the engine's records are larger than the host's fields
    ASSERT_EQ(set.record.size(), 256u);
    for (std::size_t byte = 0; byte < set.record.size(); ++byte) {
      bool owned = false;
      for (auto [begin, end] : expected[i].owned) owned |= byte >= begin && byte < end;
      // Bytes inside the ranges are not compared here; the tests below check the fields. For the
      // canvas, bytes 0 to 7, 12 to 19 and 52 to 255 must come back as fetched.
      if (!owned) {
        EXPECT_EQ(set.record[byte], get.record[byte]) << "byte " << byte;
      }
    }
  }
}

// Each record field from its style field (the defaults themselves are pinned
// by the default document's byte fixture; face and border colours are the
// render settings'); repeated fields carry the value twice, and with no render
// settings the canvas goes over empty.
TEST_F(StyleTransfer, StyleFieldsFillTheirRecordFields) {
  // The three alphas differ (11, 22, 33), so a value that lands in the wrong record is noticed.
  style_.face_enable = 0;
  style_.face_alpha = 11;
  style_.border_enable = 0;
  style_.border_alpha = 22;
  style_.border_size = 5;
  style_.shadow_color = 0x00778899;
  style_.shadow_alpha = 33;
  style_.alignment = 2;
  const auto calls = Transfer();
  const auto face = LastRecord<TitleFaceInfo>(calls, "SetFaceInfo");
  EXPECT_EQ(face.enable, 0);
  EXPECT_EQ(face.alpha, 11);

  const auto border = LastRecord<TitleBorderInfo>(calls, "SetBorderInfo");
  EXPECT_EQ(border.enable, 0);
  EXPECT_EQ(border.size, 5);
  EXPECT_EQ(border.alpha, 22);

  const auto shadow = LastRecord<TitleShadowInfo>(calls, "SetShadowInfo");
  EXPECT_EQ(shadow.color, 0x00778899u);
  EXPECT_EQ(shadow.color_repeated, 0x00778899u);
  EXPECT_EQ(shadow.alpha, 33);

  EXPECT_EQ(LastRecord<TitleParagraphInfo>(calls, "SetParagraphInfo").alignment, 2);

  const auto canvas = LastRecord<TitleCanvasInfo>(calls, "SetCanvasInfo");
  EXPECT_EQ(canvas.cleared_8, 0u);
  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.width_repeated, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(canvas.height_repeated, 0);
  EXPECT_EQ(canvas.width_scale, 0.0f);
  EXPECT_EQ(canvas.height_scale, 0.0f);
  for (unsigned char byte : canvas.cleared_36) EXPECT_EQ(byte, 0);
}

// All five colours differ, so each expected value can have come from one source only. The shadow
// keeps the style's colour even though render colours are set.
TEST_F(StyleTransfer, RenderColoursReplaceStyleColoursForFaceAndBorderOnly) {
  style_.face_color = 0x01010101;
  style_.border_color = 0x02020202;
  style_.shadow_color = 0x03030303;
  render_.face_color = 0xAA000001;
  render_.border_color = 0xBB000002;
  const auto calls = Transfer();
  const auto face = LastRecord<TitleFaceInfo>(calls, "SetFaceInfo");
  const auto border = LastRecord<TitleBorderInfo>(calls, "SetBorderInfo");
  const auto shadow = LastRecord<TitleShadowInfo>(calls, "SetShadowInfo");
  EXPECT_EQ(face.color, 0xAA000001u);
  EXPECT_EQ(face.color_repeated, 0xAA000001u);
  EXPECT_EQ(border.color, 0xBB000002u);
  EXPECT_EQ(border.color_repeated, 0xBB000002u);
  EXPECT_EQ(shadow.color, 0x03030303u);
  EXPECT_EQ(shadow.color_repeated, 0x03030303u);
}

TEST_F(StyleTransfer, AlphaGoesOverAsItsLowByte) {
  // The value is cut to eight bits, not clamped: 300 is 256 + 44 and gives 44, -1 has all bits set
  // and gives 255, and 256 gives 0.
  for (auto [alpha, expected] : {std::pair{300, 44}, {-1, 255}, {255, 255}, {256, 0}}) {
    SCOPED_TRACE(alpha);
    style_.face_alpha = style_.border_alpha = style_.shadow_alpha = alpha;
    const auto calls = Transfer();
    EXPECT_EQ(LastRecord<TitleFaceInfo>(calls, "SetFaceInfo").alpha, expected);
    EXPECT_EQ(LastRecord<TitleBorderInfo>(calls, "SetBorderInfo").alpha, expected);
    EXPECT_EQ(LastRecord<TitleShadowInfo>(calls, "SetShadowInfo").alpha, expected);
  }
}

TEST_F(StyleTransfer, OnlyLeftRightAndCentreAlignmentsReachTheEngine) {
  for (std::uint32_t alignment : {0u, 2u, 6u, 1u, 3u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(alignment);
    style_.alignment = alignment;
    const auto calls = Transfer();
    const Call& get = LastCall(calls, "GetParagraphInfo");
    const Call& set = LastCall(calls, "SetParagraphInfo");
    // For an alignment outside the three known ones, such as 3, the record goes back with the
    // value the engine gave, so the expectation is read from the get of the same transfer.
    const std::int32_t engine_value = get.As<TitleParagraphInfo>().alignment;
    const bool known = alignment == 0 || alignment == 2 || alignment == 6;
    EXPECT_EQ(set.As<TitleParagraphInfo>().alignment, known ? static_cast<std::int32_t>(alignment) : engine_value);
  }
}

TEST_F(StyleTransfer, CanvasGoesOverTwiceWithScalesDividedInDouble) {
  render_.canvas_width = 720;
  render_.canvas_height = 576;
  const auto canvas = Sent<TitleCanvasInfo>("SetCanvasInfo");
  EXPECT_EQ(canvas.width, 720);
  EXPECT_EQ(canvas.width_repeated, 720);
  EXPECT_EQ(canvas.height, 576);
  EXPECT_EQ(canvas.height_repeated, 576);
  // 720 / 320 is 2.25, which a float holds exactly. 576 / 240 is 2.4, which it does not, so the
  // expected value is the double 2.4 rounded once to float.
  EXPECT_EQ(canvas.width_scale, 2.25f);
  EXPECT_EQ(canvas.height_scale, static_cast<float>(2.4));
}

TEST_F(StyleTransfer, AspectFactorIsComputedInSinglePrecision) {
  struct Case {
    std::int32_t x, y;
    float factor;
  };
  // A factor that is not finite or not positive goes out as that of 4:3.
  const Case cases[] = {{4, 3, 1.0f}, {16, 9, 0.75f}, {1, 1, 4.0f / 3.0f}, {0, 3, 1.0f},
                        {0, 0, 1.0f}, {-16, 9, 1.0f}, {16, -9, 1.0f},      {4, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ":" << c.y);
    style_.aspect_x = c.x;
    style_.aspect_y = c.y;
    EXPECT_EQ(Sent<TitleAspectInfo>("SetAspectInfo").factor, c.factor);
  }
}

TEST_F(StyleTransfer, TheFontNameLeavesTheEngineUnitsAfterItsTerminator) {
  SetFontName(style_, ORVEL_WIDE("DejaVu"));
  const auto calls = Transfer();
  const Call& get = LastCall(calls, "GetFontInfo");
  const Call& set = LastCall(calls, "SetFontInfo");
  const auto fetched = get.As<TitleFontInfo>();
  const auto font = set.As<TitleFontInfo>();
  // Building the string from a pointer stops at the first NUL, so this checks the terminator as
  // well as the letters.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.name)), u"DejaVu");
  // "DejaVu" fills units 0 to 5 and its NUL unit 6, so the engine's own units start at 7.
  for (int unit = 7; unit < 32; ++unit) EXPECT_EQ(font.name[unit], fetched.name[unit]) << unit;
}

// The fractions used here are exact in binary, so they can be compared with plain equality. The
// negative blur radius and the border size of 0 show that neither is clamped or replaced by a
// default.
TEST_F(StyleTransfer, ChangedStyleValuesGoOverUnchanged) {
  SetFontName(style_, ORVEL_WIDE("Liberation Serif"));
  style_.font_charset = 128;
  style_.font_height = 31.5f;
  style_.font_bold = 1;
  style_.font_italic = 1;
  style_.shadow_enable = 1;
  style_.shadow_direction = 0xFFFFFFFF;
  style_.shadow_blur_radius = -2;
  style_.shadow_offset_x = 1.5f;
  style_.shadow_offset_y = -2.0f;
  style_.shadow_fill = 1;
  style_.border_size = 0;
  const auto calls = Transfer();
  const auto font = LastRecord<TitleFontInfo>(calls, "SetFontInfo");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.name)), u"Liberation Serif");
  EXPECT_EQ(font.charset, 128);
  EXPECT_EQ(font.height, 31.5f);
  EXPECT_EQ(font.bold, 1);
  EXPECT_EQ(font.italic, 1);
  const auto shadow = LastRecord<TitleShadowInfo>(calls, "SetShadowInfo");
  EXPECT_EQ(shadow.enable, 1);
  EXPECT_EQ(shadow.enable_repeated, 1);
  EXPECT_EQ(shadow.direction, 0xFFFFFFFFu);
  EXPECT_EQ(shadow.blur_radius, -2);
  EXPECT_EQ(shadow.offset_x, 1.5f);
  EXPECT_EQ(shadow.offset_y, -2.0f);
  EXPECT_EQ(shadow.fill, 1);
  EXPECT_EQ(LastRecord<TitleBorderInfo>(calls, "SetBorderInfo").size, 0);
}

TEST(StyleTransferWithoutEngine, FailsAndTouchesNothing) {
  EngineCanvas canvas;
  EXPECT_EQ(TransferStyle(nullptr, SubtitleStyle{}, RenderSettings{}, canvas), E_FAIL);
}

}  // namespace
}  // namespace orvel
