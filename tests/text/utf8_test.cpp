#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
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

// The decoding rule, one character at a time: a lead byte takes the
// continuation bytes its form allows; a sequence cut short, overlong, a
// surrogate, beyond U+10FFFF or a stray byte gives one U+FFFD for what it took.
WideString DecodedByTheRule(const std::string& utf8) {
  WideString out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                                 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t taken = 1;
    while (length > 1 && taken < length && i + taken < utf8.size() &&
           (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
      code_point = code_point << 6 | (static_cast<unsigned char>(utf8[i + taken++]) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = length != 0 && taken == length && code_point >= kLeast[length] && code_point <= 0x10FFFF &&
                       (code_point < 0xD800 || code_point > 0xDFFF);
    if (!valid) code_point = 0xFFFD;
    if (code_point >= 0x10000) {
      out += static_cast<WideChar>(0xD800 + ((code_point - 0x10000) >> 10));
      out += static_cast<WideChar>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      out += static_cast<WideChar>(code_point);
    }
    i += taken;
  }
  return out;
}

// Texts that mix every kind of character and malformed sequence, in runs of
// every length, decode by the rule, also with line feeds put down as CR LF,
// and also where the bytes past the text's end may be read (any bytes).
TEST(Utf8, RandomMixesDecodeByTheRule) {
  const std::string pieces[] = {
      "a", "xyz", "\n", "\r\n", "\xC3\xA9", "\xDF\xBF", "\xE4\xB8\xAD", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF",
      "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\x80", "\xBF", "\xC3", "\xE4\xB8", "\xF0\x9F\x98", "\xF8\x88\x80\x80\x80", "\xFF", std::string(17, 'q'),
  };
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string utf8;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) utf8 += pieces[random() % std::size(pieces)];
    const WideString expected = DecodedByTheRule(utf8);
    ASSERT_EQ(Utf8ToUtf16(utf8), expected) << round;
    WideString with_cr_lf;
    Utf8ToUtf16(utf8, with_cr_lf, LineFeeds::kAsCrLf);
    ASSERT_EQ(with_cr_lf, WithCarriageReturns(expected)) << round;
    std::string in_buffer = utf8;
    for (int n = static_cast<int>(random() % 40); n > 0; --n) in_buffer += pieces[random() % std::size(pieces)];
    for (const LineFeeds line_feeds : {LineFeeds::kAsTheyAre, LineFeeds::kAsCrLf}) {
      WideString decoded(Utf16Room(utf8.size(), line_feeds), u'?');
      const WideChar* const end =
          Utf8ToUtf16(std::string_view(in_buffer).substr(0, utf8.size()), decoded.data(), line_feeds, in_buffer.size());
      decoded.resize(static_cast<std::size_t>(end - decoded.data()));
      ASSERT_EQ(decoded, line_feeds == LineFeeds::kAsCrLf ? with_cr_lf : expected) << round;
    }
  }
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

// A large UTF-16 file is measured before its parts are converted, each into
// exactly the room of its measure, beside the next part: the measure must be
// what the conversion writes, and nothing may be written past it, after ASCII
// runs of every length (eight units are measured at a time) and with
// surrogates of every kind; a lone one refuses both, in long runs too.
TEST(Utf8, TheMeasureOfAUtf16ConversionIsWhatItWrites) {
  const struct {
    WideString other;
    bool lone;
  } others[] = {
      {{0xE9}, false},
      {{0x7FF, 0x800}, false},
      {{0x4E2D, 0xFFFF}, false},
      {{0xD83D, 0xDE00}, false},
      {{0xD800}, true},
      {{0xDC00}, true},
      {{0xD800, 'x'}, true},
      {{0xDBFF, 0xD800, 0xDC00}, true},
      {{0x80, 0x7F}, false},
      {{0xE000}, false},
      {{0x0000}, false},
      {WideString(20, 0xDC00), true},
      {WideString(7, 0xE9) + WideString(20, 0xD800), true},
      {WideString(9, 0x4E2D) + WideString{0xD83D, 0xDE00} + WideString(5, 0xE9), false},
  };
  for (const auto& [other, lone] : others) {
    for (std::size_t run = 0; run <= 20; ++run) {
      const WideString text = WideString(run, 'x') + other + WideString(run % 9, 'y') + other;
      std::string bytes;
      for (const WideChar unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
      }
      const auto* units = reinterpret_cast<const unsigned char*>(bytes.data());
      const std::size_t measure = Utf8LengthOfUtf16LeBytes(units, text.size());
      if (lone) {
        EXPECT_EQ(measure, kHoldsLoneSurrogate) << run;
        std::string room(3 * text.size(), '\0');
        EXPECT_EQ(Utf16LeBytesToUtf8(units, text.size(), room.data(), room.data() + room.size()), nullptr) << run;
        continue;
      }
      const std::string next_part(32, '#');
      std::string utf8 = std::string(measure, '\0') + next_part;
      const char* end = Utf16LeBytesToUtf8(units, text.size(), utf8.data(), utf8.data() + measure);
      ASSERT_NE(end, nullptr) << run;
      EXPECT_EQ(static_cast<std::size_t>(end - utf8.data()), measure) << run;
      EXPECT_EQ(utf8.substr(measure), next_part) << run;
      EXPECT_EQ(utf8.substr(0, measure), Utf16ToUtf8(text)) << run;
    }
  }
}

// Text that mixes ASCII, accents, CJK and surrogates, at every offset and
// length, converts as each of its characters would alone.
TEST(Utf8, MixedTextConvertsAsEachCharacterAlone) {
  const WideString pool[] = {{'a'},    {0x7F},   {0x80},   {0xE9},           {0x7FF},  {0x800},  {0x4E2D},
                             {0xD7FF}, {0xE000}, {0xFFFF}, {0xD83D, 0xDE00}, {0xD800}, {0xDFFF}, {'\n'}};
  std::uint32_t random = 12345;
  for (int sample = 0; sample < 3000; ++sample) {
    WideString text;
    for (int n = sample % 40; n > 0; --n) {
      random = random * 1103515245 + 12345;
      text += pool[(random >> 16) % std::size(pool)];
    }
    std::string each;
    bool lone = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool pair =
          i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
      const std::string one = Utf16ToUtf8(text.substr(i, pair ? 2 : 1));
      each += one;
      lone = lone || (!pair && text[i] >= 0xD800 && text[i] < 0xE000);
      i += pair ? 1 : 0;
    }
    EXPECT_EQ(Utf16ToUtf8(text), each) << sample;
    std::string bytes;
    for (const WideChar unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::string file(3 * text.size(), '\0');
    const char* end = Utf16LeBytesToUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), text.size(),
                                         file.data(), file.data() + file.size());
    if (lone) {  // refused, as a file
      EXPECT_EQ(end, nullptr) << sample;
    } else {
      ASSERT_NE(end, nullptr) << sample;
      EXPECT_EQ(file.substr(0, static_cast<std::size_t>(end - file.data())), each) << sample;
    }
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(each)), each) << sample;
  }
}

}  // namespace
}  // namespace orvel
