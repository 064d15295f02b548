// Styled runs: how readers build them and how writers nest their tags.
#include <gtest/gtest.h>

#include "styled_text.h"

namespace orvel::testing {
namespace {

tool::TextStyle Italic() { return {true, false, false, std::nullopt}; }
tool::TextStyle Bold() { return {false, true, false, std::nullopt}; }
tool::TextStyle ItalicBold() { return {true, true, false, std::nullopt}; }
tool::TextStyle Red() { return {false, false, false, 0xFF0000u}; }

const tool::Tags kHtml = {[](char kind, const tool::TextStyle& style) {
                            return kind == 'c' ? "<c " + tool::HexColor(*style.color) + ">"
                                               : std::string("<") + kind + ">";
                          },
                          [](char kind) { return std::string("</") + kind + ">"; },
                          [](std::string_view text) { return std::string(text); }, "|"};

TEST(StyledText, TagsNestAndCloseOnlyWhatChanges) {
  struct Case {
    const char* what;
    std::vector<tool::StyledRun> runs;
    std::string tagged;
  };
  const Case cases[] = {
      {"plain", {{"a", {}}}, "a"},
      {"one style", {{"a", {}}, {"b", Italic()}, {"c", {}}}, "a<i>b</i>c"},
      {"a style added inside another", {{"a", Italic()}, {"b", ItalicBold()}, {"c", Italic()}}, "<i>a<b>b</b>c</i>"},
      {"the outer style ends first", {{"a", ItalicBold()}, {"b", Bold()}}, "<i><b>a</b></i><b>b</b>"},
      {"a colour changing",
       {{"a", Red()}, {"b", {false, false, false, 0x00FF00u}}},
       "<c #FF0000>a</c><c #00FF00>b</c>"},
      {"line breaks inside a run", {{"a\nb", Italic()}, {"\nc", {}}}, "<i>a|b</i>|c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tool::TaggedText(c.runs, kHtml), c.tagged);
  }
}

TEST(StyledText, TheBuilderMergesRunsAndGivesNoneForPlainText) {
  tool::StyledTextBuilder plain;
  plain.Append("a");
  plain.Append('b');
  EXPECT_EQ(plain.plain(), "ab");
  EXPECT_TRUE(plain.TakeRuns().empty());

  tool::StyledTextBuilder styled;
  styled.Append("a ");
  styled.style.italic = true;
  styled.Append("b");
  styled.Append("c  ");
  styled.style = {};
  styled.Append("  ");
  styled.TrimTrailing();
  EXPECT_EQ(styled.plain(), "a bc");
  const std::vector<tool::StyledRun> runs = styled.TakeRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "a ");
  EXPECT_EQ(runs[1].text, "bc");
  EXPECT_TRUE(runs[1].style.italic);
}

TEST(StyledText, HtmlTagsAndColours) {
  tool::HtmlStyleTags tags;
  tool::TextStyle style;
  EXPECT_TRUE(tags.Apply("I", false, "", style));
  EXPECT_TRUE(style.italic);
  EXPECT_TRUE(tags.Apply("font", false, " color=\"#00ff00\"", style));
  EXPECT_TRUE(tags.Apply("font", false, " face=Arial color=red", style));
  EXPECT_EQ(style.color, 0xFF0000u);
  EXPECT_TRUE(tags.Apply("font", true, "", style));
  EXPECT_EQ(style.color, 0x00FF00u);
  EXPECT_TRUE(tags.Apply("font", true, "", style));
  EXPECT_FALSE(style.color);
  EXPECT_FALSE(tags.Apply("s", false, "", style));
  EXPECT_EQ(tool::ParseCssColor("#0f8"), 0x00FF88u);
  EXPECT_EQ(tool::ParseCssColor(" Yellow "), 0xFFFF00u);
  for (const char* bad : {"", "#12345", "#GG0000", "chartreuse-ish"}) EXPECT_FALSE(tool::ParseCssColor(bad)) << bad;
}

}  // namespace
}  // namespace orvel::testing
