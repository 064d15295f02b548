#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel {
namespace {

TEST(Utf8, ValidTextRoundTrips) {
  const std::string samples[] = {
      "", "Hello", "caf\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80 emoji", std::string("nul\0inside", 10)};
  for (const std::string& utf8 : samples) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), (WideString{0xD83D, 0xDE00}));
}

// ASCII runs are converted 16 and 8 units at a time: every other character
// must be found at each place in and after such a run, both ways.
TEST(Utf8, CharactersAfterAsciiRunsOfEveryLength) {
  const struct {
    std::string utf8;
    WideString utf16;
    std::string back;
  } others[] = {
      {"\xC3\xA9", {0xE9}, "\xC3\xA9"},
      {"\xE4\xB8\xAD", {0x4E2D}, "\xE4\xB8\xAD"},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"\xFF", {0xFFFD}, "\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD", {0xD800}, "\xEF\xBF\xBD"},  // a lone surrogate on the way back
  };
  for (const auto& other : others) {
    for (std::size_t run = 0; run <= 40; ++run) {
      const std::string ascii(run, 'x');
      const WideString wide_ascii(run, 'x');
      if (other.utf16[0] != 0xD800) {
        EXPECT_EQ(Utf8ToUtf16(ascii + other.utf8 + ascii), wide_ascii + other.utf16 + wide_ascii) << run;
      }
      EXPECT_EQ(Utf16ToUtf8(wide_ascii + other.utf16 + wide_ascii), ascii + other.back + ascii) << run;
    }
  }
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    WideString utf16;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       {'a', 0xFFFD, 'b'}},
      {"\xC0\xAF", {0xFFFD}},  // overlong
      {"\xE4\xB8", {0xFFFD}},  // truncated at the end
      {"\xE4\xB8"
       "a",
       {0xFFFD, 'a'}},                 // truncated before more text
      {"\xED\xA0\x80", {0xFFFD}},      // encoded surrogate
      {"\xF4\x90\x80\x80", {0xFFFD}},  // beyond U+10FFFF
      {"\x80", {0xFFFD}},              // lone continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.utf8;
  }
  EXPECT_TRUE(IsValidUtf8("plain, caf\xC3\xA9, \xE4\xB8\xAD, \xF0\x9F\x98\x80, \xEF\xBF\xBD"));
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(Utf8, CodePointsInAndOut) {
  EXPECT_EQ(Utf16ToCodePoints(u"a\U0001F600b"), (std::u32string{'a', 0x1F600, 'b'}));
  EXPECT_EQ(Utf16ToCodePoints(std::u16string{'x', 0xD800, 'y', 0xDC00}), (std::u32string{'x', 0xFFFD, 'y', 0xFFFD}));
  EXPECT_EQ(Utf16ToCodePoints(std::u16string_view(u"ab\0cd", 5)), U"ab");  // up to the first NUL
  EXPECT_EQ(Utf16ToCodePoints(static_cast<const char16_t*>(nullptr)), U"");
  std::string utf8;
  for (char32_t c : {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
    AppendUtf8(c, utf8);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(WideString{'a', 0xD800, 'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(WideString{0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(WideString{0xD800}), "\xEF\xBF\xBD");
}

// A large UTF-16 file is measured before its parts are converted: the
// measure must be what the conversion writes, after ASCII runs of every
// length (eight units are measured at a time) and with surrogates of every kind.
TEST(Utf8, TheMeasureOfAUtf16ConversionIsWhatItWrites) {
  const WideString others[] = {
      {0xE9},        {0x7FF, 0x800},           {0x4E2D, 0xFFFF}, {0xD83D, 0xDE00}, {0xD800}, {0xDC00},
      {0xD800, 'x'}, {0xDBFF, 0xD800, 0xDC00}, {0x80, 0x7F},     {0xE000},         {0x0000},
  };
  for (const WideString& other : others) {
    for (std::size_t run = 0; run <= 20; ++run) {
      const WideString text = WideString(run, 'x') + other + WideString(run % 9, 'y') + other;
      std::string bytes;
      for (const WideChar unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
      }
      const auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
      std::string utf8(3 * text.size(), '\0');
      const char* end = Utf16LeBytesToUtf8DroppingLoneSurrogates(units, text.size(), utf8.data());
      EXPECT_EQ(Utf8LengthOfUtf16LeBytesDroppingLoneSurrogates(units, text.size()),
                static_cast<std::size_t>(end - utf8.data()))
          << run;
    }
  }
}

}  // namespace
}  // namespace orvel
