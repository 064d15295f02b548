// Style setters and getters through the public interfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "orvel_title_engine.h"
#include "support/call_log.h"
#include "support/hosts.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

// One snapshot of the style as the parser's getters report it. The starting values are marks: a
// getter that returns S_OK without writing leaves 0xEE bytes or -7 behind, which show in the
// snapshot.
struct Getters {
  std::uint8_t face_enable = 0xEE, border_enable = 0xEE, shadow_enable = 0xEE;
  std::uint32_t face_color = 0xEEEEEEEE, border_color = 0xEEEEEEEE, shadow_color = 0xEEEEEEEE;
  std::int32_t face_alpha = -7, border_alpha = -7, shadow_alpha = -7;
  // Compares all nine members in order; the != used below is derived from it.
  bool operator==(const Getters&) const = default;
};

// The expectations here are not fatal, so a failing getter is reported and the remaining ones are
// still read.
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

// The defaults are pinned once, by the byte fixture of the default document:
// a fresh host reports what a host reports that loads that document after
// one with other values (a disabled shadow keeps its colour and alpha).
TEST(StyleAccessors, FreshHostReportsTheDefaultDocumentsStyle) {
  TempDir dir;
  DumperHost dumper = NewDumper();
  dumper->SetFaceEnable(0);
  dumper->SetFaceColor(0x123456);
  dumper->SetFaceAlpha(17);
  dumper->SetBorderEnable(0);
  dumper->SetBorderColor(0x654321);
  dumper->SetBorderAlpha(18);
  // Only the switch is set, not the shadow's colour or alpha. The default document would not put
  // those back, so other values here would still be in the host at the last comparison.
  dumper->SetShadowEnable(1);
  dumper->BeginSubtitleList(1);
  dumper->AddSubtitle(1, ORVEL_WIDE("x"), 0, 1, 0, 0);
  ASSERT_EQ(dumper->SaveToFileW(Wide(dir.path() / "other.xml").c_str()), S_OK);

  ParserHost loaded = NewParser();
  ASSERT_EQ(loaded->LoadFromFileW(Wide(dir.path() / "other.xml").c_str()), S_OK);
  // Makes sure the first document really changed the host. Without this, the last comparison would
  // also pass if loading never touched the style.
  ASSERT_NE(ReadAll(*loaded), ReadAll(*NewParser()));
  // Loaded into the same host on purpose: the document has to overwrite the other values, not
  // merely leave a fresh host as it is.
  ASSERT_EQ(loaded->LoadFromFileW(Wide(std::filesystem::path(ORVEL_TEST_DATA_DIR) / "default_one_entry.xml").c_str()),
            S_OK);
  EXPECT_EQ(ReadAll(*NewParser()), ReadAll(*loaded));
}

// A null pointer is no error for the style getters, unlike GetSubtitleCount, which returns E_FAIL
// for null on a fresh host.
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

// Render colours and canvas are settings of the parser, apart from the document style that the
// getters report.
TEST(StyleAccessors, RenderSettingsDoNotReachTheGetters) {
  ParserHost parser = NewParser();
  EXPECT_EQ(parser->SetRenderColors(0x11111111, 0x22222222, 0x33333333), S_OK);
  EXPECT_EQ(parser->SetCanvasSize(640, 480, 12345), S_OK);
  EXPECT_EQ(parser->SetCanvasSize(-1, 0, -1), S_OK);  // stored unchecked
  const Getters g = ReadAll(*parser);
  // A fresh host's face and border colours are both 0. Had the render colours reached the style,
  // 0x11111111 or another of the three would appear here.
  EXPECT_EQ(g.face_color, 0u);
  EXPECT_EQ(g.border_color, 0u);
}

// Many values lie outside what one would expect, such as 0x80 for a switch, alphas of -1 and 300,
// a negative height and alignment 99. Setters report S_OK for them all, so a caller cannot use the
// result to validate a value. What gets stored is not looked at here.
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
  // With the terminator, 31 characters take 32 units and 32 characters take 33. The result is S_OK
  // on both sides of that limit, so it does not tell whether a name was taken.
  const std::basic_string<OrvelWideChar> fits(31, 'x'), too_long(32, 'x');
  EXPECT_EQ(dumper->SetFontName(fits.c_str()), S_OK);
  EXPECT_EQ(dumper->SetFontName(too_long.c_str()), S_OK);
  EXPECT_EQ(dumper->SetFontName(nullptr), S_OK);
}

// What a name set on a writer becomes, read back through a saved document
// into the font record the engine gets: a name that does not fit is dropped
// whole, never cut to 31 units.
TEST(StyleAccessors, SetFontNameKeepsANameThatFitsAndEmptiesOneThatDoesNot) {
  using Name = std::basic_string<OrvelWideChar>;
  const Name fits(31, 'x'), just_too_long(32, 'y'), far_too_long(100, 'z');
  const struct {
    const char* what;
    const OrvelWideChar* name;
    Name read_back;
  } cases[] = {
      {"31 units", fits.c_str(), fits},
      {"32 units", just_too_long.c_str(), Name()},
      {"100 units", far_too_long.c_str(), Name()},
      {"null", nullptr, Name()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DumperHost dumper = NewDumper();
    dumper->SetFontName(ORVEL_WIDE("Earlier"));
    EXPECT_EQ(dumper->SetFontName(c.name), S_OK);
    dumper->AddSubtitle(1, ORVEL_WIDE("x"), 0, 1, 0, 0);
    ASSERT_EQ(dumper->SaveToFileW(Wide(dir / "font.xml").c_str()), S_OK);
    ParserHost parser = NewParser();
    TakeCalls();
    ASSERT_EQ(parser->LoadFromFileW(Wide(dir / "font.xml").c_str()), S_OK);
    const TitleFontInfo font = LastRecord<TitleFontInfo>(TakeCalls(), "SetFontInfo");
    EXPECT_EQ(Name(font.name), c.read_back);
  }
}

}  // namespace
}  // namespace orvel::testing
