// Style setters and getters through the public interfaces.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/hosts.h"

namespace orvel::testing {
namespace {

struct Getters {
  std::uint8_t face_enable = 0xEE, border_enable = 0xEE, shadow_enable = 0xEE;
  std::uint32_t face_color = 0xEEEEEEEE, border_color = 0xEEEEEEEE, shadow_color = 0xEEEEEEEE;
  std::int32_t face_alpha = -7, border_alpha = -7, shadow_alpha = -7;
};

Getters ReadAll(IOrvel_SubtitleParser& parser) {
  Getters g;
  EXPECT_EQ(parser.GetFaceEnable(&g.face_enable), S_OK);
  EXPECT_EQ(parser.GetBorderEnable(&g.border_enable), S_OK);
  EXPECT_EQ(parser.GetShadowEnable(&g.shadow_enable), S_OK);
  EXPECT_EQ(parser.GetFaceColor(&g.face_color), S_OK);
  EXPECT_EQ(parser.GetFaceAlpha(&g.face_alpha), S_OK);
  EXPECT_EQ(parser.GetBorderColor(&g.border_color), S_OK);
  EXPECT_EQ(parser.GetBorderAlpha(&g.border_alpha), S_OK);
  EXPECT_EQ(parser.GetShadowColor(&g.shadow_color), S_OK);
  EXPECT_EQ(parser.GetShadowAlpha(&g.shadow_alpha), S_OK);
  return g;
}

TEST(StyleAccessors, FreshHostReportsDefaults) {
  ParserHost parser = NewParser();
  const Getters g = ReadAll(*parser);
  EXPECT_EQ(g.face_enable, 1);
  EXPECT_EQ(g.border_enable, 1);
  EXPECT_EQ(g.shadow_enable, 0);
  EXPECT_EQ(g.face_color, 0u);
  EXPECT_EQ(g.border_color, 0u);
  EXPECT_EQ(g.shadow_color, 0u);
  EXPECT_EQ(g.face_alpha, 255);
  EXPECT_EQ(g.border_alpha, 255);
  EXPECT_EQ(g.shadow_alpha, 255);
}

TEST(StyleAccessors, GettersAcceptNullOutPointers) {
  ParserHost parser = NewParser();
  EXPECT_EQ(parser->GetFaceEnable(nullptr), S_OK);
  EXPECT_EQ(parser->GetBorderEnable(nullptr), S_OK);
  EXPECT_EQ(parser->GetShadowEnable(nullptr), S_OK);
  EXPECT_EQ(parser->GetFaceColor(nullptr), S_OK);
  EXPECT_EQ(parser->GetFaceAlpha(nullptr), S_OK);
  EXPECT_EQ(parser->GetBorderColor(nullptr), S_OK);
  EXPECT_EQ(parser->GetBorderAlpha(nullptr), S_OK);
  EXPECT_EQ(parser->GetShadowColor(nullptr), S_OK);
  EXPECT_EQ(parser->GetShadowAlpha(nullptr), S_OK);
}

TEST(StyleAccessors, RenderSettingsDoNotReachTheGetters) {
  ParserHost parser = NewParser();
  EXPECT_EQ(parser->SetRenderColors(0x11111111, 0x22222222, 0x33333333), S_OK);
  EXPECT_EQ(parser->SetCanvasSize(640, 480, 12345), S_OK);
  EXPECT_EQ(parser->SetCanvasSize(-1, 0, -1), S_OK);  // stored unchecked
  const Getters g = ReadAll(*parser);
  EXPECT_EQ(g.face_color, 0u);
  EXPECT_EQ(g.border_color, 0u);
}

TEST(StyleAccessors, EverySetterTakesAnyValueAndSucceeds) {
  DumperHost dumper = NewDumper();
  EXPECT_EQ(dumper->SetFaceEnable(0x80), S_OK);
  EXPECT_EQ(dumper->SetFaceColor(0xFFFFFFFF), S_OK);
  EXPECT_EQ(dumper->SetFaceAlpha(-1), S_OK);
  EXPECT_EQ(dumper->SetBorderEnable(0), S_OK);
  EXPECT_EQ(dumper->SetBorderColor(1), S_OK);
  EXPECT_EQ(dumper->SetBorderAlpha(300), S_OK);
  EXPECT_EQ(dumper->SetBorderSize(0), S_OK);
  EXPECT_EQ(dumper->SetShadowEnable(1), S_OK);
  EXPECT_EQ(dumper->SetShadowColor(2), S_OK);
  EXPECT_EQ(dumper->SetShadowAlpha(3), S_OK);
  EXPECT_EQ(dumper->SetShadowOffset(1.5f, -2.0f), S_OK);
  EXPECT_EQ(dumper->SetShadowDirection(7), S_OK);
  EXPECT_EQ(dumper->SetShadowFill(1), S_OK);
  EXPECT_EQ(dumper->SetFontItalic(1), S_OK);
  EXPECT_EQ(dumper->SetFontBold(1), S_OK);
  EXPECT_EQ(dumper->SetFontHeight(-5.0f), S_OK);
  EXPECT_EQ(dumper->SetFontCharset(128), S_OK);
  EXPECT_EQ(dumper->SetAlignment(99), S_OK);
}

TEST(StyleAccessors, SetFontNameSucceedsWhateverItGets) {
  DumperHost dumper = NewDumper();
  const std::basic_string<OrvelWideChar> fits(31, 'x'), too_long(32, 'x');
  EXPECT_EQ(dumper->SetFontName(fits.c_str()), S_OK);
  EXPECT_EQ(dumper->SetFontName(too_long.c_str()), S_OK);
  EXPECT_EQ(dumper->SetFontName(nullptr), S_OK);
}

}  // namespace
}  // namespace orvel::testing
