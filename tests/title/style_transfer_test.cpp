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
using testing::TakeCalls;

class StyleTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(engine_.get(), nullptr) << "the recording engine must be on the library path";
    TakeCalls();
  }

  // Runs a transfer and returns the (get, set) pair of calls for each record.
  std::vector<std::pair<Call, Call>> Transfer() {
    EXPECT_EQ(TransferStyle(engine_.get(), style_, render_), S_OK);
    std::vector<Call> calls = TakeCalls();
    std::vector<std::pair<Call, Call>> pairs;
    for (std::size_t i = 0; i + 1 < calls.size(); i += 2) pairs.emplace_back(calls[i], calls[i + 1]);
    EXPECT_EQ(calls.size(), 14u);
    return pairs;
  }

  template <typename Record>
  Record SetRecord(std::size_t index) {
    return Transfer().at(index).second.template As<Record>();
  }

  TitleEngine engine_;
  SubtitleStyle style_;
  RenderSettings render_;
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
  const std::vector<Expected> expected = {
      {"GetFontInfo", 13, "SetFontInfo", 5, {{0, 12}, {64, 65}, {68, 80}}},  // "Arial" and its NUL
      {"GetFaceInfo", 14, "SetFaceInfo", 6, {{0, 12}, {16, 17}}},
      {"GetBorderInfo", 15, "SetBorderInfo", 7, {{0, 16}, {20, 21}}},
      {"GetShadowInfo", 16, "SetShadowInfo", 8, {{0, 21}, {24, 40}}},
      {"GetParagraphInfo", 18, "SetParagraphInfo", 10, {{0, 4}}},
      {"GetCanvasInfo", 20, "SetCanvasInfo", 12, {{8, 12}, {20, 52}}},
      {"GetAspectInfo", 17, "SetAspectInfo", 9, {{0, 4}}},
  };
  const auto pairs = Transfer();
  ASSERT_EQ(pairs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [get, set] = pairs[i];
    SCOPED_TRACE(expected[i].set);
    EXPECT_EQ(get.name, expected[i].get);
    EXPECT_EQ(get.position, expected[i].get_position);
    EXPECT_EQ(set.name, expected[i].set);
    EXPECT_EQ(set.position, expected[i].set_position);
    EXPECT_EQ(get.arguments[0], 0);
    EXPECT_EQ(get.arguments[1], 0);
    ASSERT_EQ(get.record.size(), 256u);  // the engine's records are larger than the host's fields
    ASSERT_EQ(set.record.size(), 256u);
    for (std::size_t byte = 0; byte < set.record.size(); ++byte) {
      bool owned = false;
      for (auto [begin, end] : expected[i].owned) owned |= byte >= begin && byte < end;
      if (!owned) {
        EXPECT_EQ(set.record[byte], get.record[byte]) << "byte " << byte;
      }
    }
  }
}

TEST_F(StyleTransfer, DefaultStyleReachesTheEngine) {
  const auto pairs = Transfer();
  const auto font = pairs[0].second.As<TitleFontInfo>();
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.name)), u"Arial");
  EXPECT_EQ(font.charset, 1);
  EXPECT_EQ(font.height, 24.0f);
  EXPECT_EQ(font.bold, 0);
  EXPECT_EQ(font.italic, 0);

  const auto face = pairs[1].second.As<TitleFaceInfo>();
  EXPECT_EQ(face.enable, 1);
  EXPECT_EQ(face.color, 0u);
  EXPECT_EQ(face.color_2, 0u);
  EXPECT_EQ(face.alpha, 255);

  const auto border = pairs[2].second.As<TitleBorderInfo>();
  EXPECT_EQ(border.enable, 1);
  EXPECT_EQ(border.size, 3);
  EXPECT_EQ(border.color, 0u);
  EXPECT_EQ(border.color_2, 0u);
  EXPECT_EQ(border.alpha, 255);

  const auto shadow = pairs[3].second.As<TitleShadowInfo>();
  EXPECT_EQ(shadow.enable, 0);
  EXPECT_EQ(shadow.enable_2, 0);
  EXPECT_EQ(shadow.color, 0u);
  EXPECT_EQ(shadow.color_2, 0u);
  EXPECT_EQ(shadow.direction, 0u);
  EXPECT_EQ(shadow.alpha, 255);
  EXPECT_EQ(shadow.blur_radius, 3);
  EXPECT_EQ(shadow.offset_x, 3.0f);
  EXPECT_EQ(shadow.offset_y, 3.0f);
  EXPECT_EQ(shadow.fill, 0);

  EXPECT_EQ(pairs[4].second.As<TitleParagraphInfo>().alignment, 6);

  const auto canvas = pairs[5].second.As<TitleCanvasInfo>();
  EXPECT_EQ(canvas.zero_8, 0u);
  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.width_2, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(canvas.height_2, 0);
  EXPECT_EQ(canvas.width_scale, 0.0f);
  EXPECT_EQ(canvas.height_scale, 0.0f);
  for (unsigned char byte : canvas.zero_36) EXPECT_EQ(byte, 0);

  EXPECT_EQ(pairs[6].second.As<TitleAspectInfo>().factor, 1.0f);
}

TEST_F(StyleTransfer, RenderColoursReplaceStyleColoursForFaceAndBorderOnly) {
  style_.face_color = 0x01010101;
  style_.border_color = 0x02020202;
  style_.shadow_color = 0x03030303;
  render_.face_color = 0xAA000001;
  render_.border_color = 0xBB000002;
  const auto pairs = Transfer();
  const auto face = pairs[1].second.As<TitleFaceInfo>();
  const auto border = pairs[2].second.As<TitleBorderInfo>();
  const auto shadow = pairs[3].second.As<TitleShadowInfo>();
  EXPECT_EQ(face.color, 0xAA000001u);
  EXPECT_EQ(face.color_2, 0xAA000001u);
  EXPECT_EQ(border.color, 0xBB000002u);
  EXPECT_EQ(border.color_2, 0xBB000002u);
  EXPECT_EQ(shadow.color, 0x03030303u);
  EXPECT_EQ(shadow.color_2, 0x03030303u);
}

TEST_F(StyleTransfer, AlphaGoesOverAsItsLowByte) {
  for (auto [alpha, expected] : {std::pair{300, 44}, {-1, 255}, {255, 255}, {256, 0}}) {
    SCOPED_TRACE(alpha);
    style_.face_alpha = style_.border_alpha = style_.shadow_alpha = alpha;
    const auto pairs = Transfer();
    EXPECT_EQ(pairs[1].second.As<TitleFaceInfo>().alpha, expected);
    EXPECT_EQ(pairs[2].second.As<TitleBorderInfo>().alpha, expected);
    EXPECT_EQ(pairs[3].second.As<TitleShadowInfo>().alpha, expected);
  }
}

TEST_F(StyleTransfer, OnlyLeftRightAndCentreAlignmentsReachTheEngine) {
  for (std::uint32_t alignment : {0u, 2u, 6u, 1u, 3u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(alignment);
    style_.alignment = alignment;
    const auto [get, set] = Transfer()[4];
    const std::int32_t engine_value = get.As<TitleParagraphInfo>().alignment;
    const bool known = alignment == 0 || alignment == 2 || alignment == 6;
    EXPECT_EQ(set.As<TitleParagraphInfo>().alignment,
              known ? static_cast<std::int32_t>(alignment) : engine_value);
  }
}

TEST_F(StyleTransfer, CanvasGoesOverTwiceWithScalesDividedInDouble) {
  render_.canvas_width = 720;
  render_.canvas_height = 576;
  const auto canvas = SetRecord<TitleCanvasInfo>(5);
  EXPECT_EQ(canvas.width, 720);
  EXPECT_EQ(canvas.width_2, 720);
  EXPECT_EQ(canvas.height, 576);
  EXPECT_EQ(canvas.height_2, 576);
  EXPECT_EQ(canvas.width_scale, 2.25f);
  EXPECT_EQ(canvas.height_scale, static_cast<float>(2.4));
}

TEST_F(StyleTransfer, AspectFactorIsComputedInSinglePrecision) {
  struct Case {
    std::int32_t x, y;
    float factor;
  };
  // A factor that is not finite or not positive goes out as that of 4:3.
  const Case cases[] = {{4, 3, 1.0f},  {16, 9, 0.75f}, {1, 1, 4.0f / 3.0f}, {0, 3, 1.0f},
                        {0, 0, 1.0f},  {-16, 9, 1.0f}, {16, -9, 1.0f},      {4, 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ":" << c.y);
    style_.aspect_x = c.x;
    style_.aspect_y = c.y;
    EXPECT_EQ(SetRecord<TitleAspectInfo>(6).factor, c.factor);
  }
}

TEST_F(StyleTransfer, TheFontNameLeavesTheEngineUnitsAfterItsTerminator) {
  SetFontName(style_, ORVEL_WIDE("DejaVu"));
  const auto [get, set] = Transfer()[0];
  const auto fetched = get.As<TitleFontInfo>();
  const auto font = set.As<TitleFontInfo>();
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.name)), u"DejaVu");
  for (int unit = 7; unit < 32; ++unit) EXPECT_EQ(font.name[unit], fetched.name[unit]) << unit;
}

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
  const auto pairs = Transfer();
  const auto font = pairs[0].second.As<TitleFontInfo>();
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(font.name)), u"Liberation Serif");
  EXPECT_EQ(font.charset, 128);
  EXPECT_EQ(font.height, 31.5f);
  EXPECT_EQ(font.bold, 1);
  EXPECT_EQ(font.italic, 1);
  const auto shadow = pairs[3].second.As<TitleShadowInfo>();
  EXPECT_EQ(shadow.enable, 1);
  EXPECT_EQ(shadow.enable_2, 1);
  EXPECT_EQ(shadow.direction, 0xFFFFFFFFu);
  EXPECT_EQ(shadow.blur_radius, -2);
  EXPECT_EQ(shadow.offset_x, 1.5f);
  EXPECT_EQ(shadow.offset_y, -2.0f);
  EXPECT_EQ(shadow.fill, 1);
  EXPECT_EQ(pairs[2].second.As<TitleBorderInfo>().size, 0);
}

TEST(StyleTransferWithoutEngine, FailsAndTouchesNothing) {
  EXPECT_EQ(TransferStyle(nullptr, SubtitleStyle{}, RenderSettings{}), E_FAIL);
}

}  // namespace
}  // namespace orvel
