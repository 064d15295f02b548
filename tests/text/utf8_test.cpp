#include "text/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "text/utf8_simd.h"

namespace orvel {
namespace {

// The suites run this file once a kernel set, chosen through the environment:
// a switch that chose nothing would leave the plainer sets untested.
TEST(Utf8, RunsOnTheKernelsTheEnvironmentNames) {
  const char* const setting = std::getenv("ORVEL_CODEC");
  const std::string_view asked = setting != nullptr ? setting : "";
  if (asked == "scalar") {
    EXPECT_EQ(codec::KernelsInUse(), codec::Kernels::kScalar);
  } else if (asked == "sse2" && codec::BestKernels() != codec::Kernels::kScalar) {
    EXPECT_EQ(codec::KernelsInUse(), codec::Kernels::kSse2);
  } else {
    EXPECT_EQ(codec::KernelsInUse(), codec::BestKernels());
  }
}

std::string LittleEndianBytes(WideStringView text) {
  std::string bytes;
  for (const WideChar unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Each rule of the decoding, alone and where the kernels meet it: after ASCII
// runs of every length around a block, after accents (mixed blocks), and
// before more text.
TEST(Utf8, EachDecodingRuleHoldsWhereverItFalls) {
  const struct {
    const char* rule;
    std::string utf8;
    WideString utf16;
  } cases[] = {
      {"one byte, the last", "\x7F", {0x7F}},
      {"two bytes, the first", "\xC2\x80", {0x80}},
      {"two bytes, the last", "\xDF\xBF", {0x7FF}},
      {"three bytes, the first", "\xE0\xA0\x80", {0x800}},
      {"three bytes, before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
      {"three bytes, after the surrogates", "\xEE\x80\x80", {0xE000}},
      {"three bytes, the last", "\xEF\xBF\xBF", {0xFFFF}},
      {"four bytes, the first", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {"four bytes, the last", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"overlong two", "\xC1\xBF", {0xFFFD}},
      {"overlong three", "\xE0\x9F\xBF", {0xFFFD}},
      {"overlong four", "\xF0\x8F\xBF\xBF", {0xFFFD}},
      {"a surrogate, the first", "\xED\xA0\x80", {0xFFFD}},
      {"a surrogate, the last", "\xED\xBF\xBF", {0xFFFD}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}},
      {"a lead of no code point", "\xF5\x80\x80\x80", {0xFFFD}},
      {"a byte of no form, its continuations stray", "\xF8\x88\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"two stray continuations", "\x80\xBF", {0xFFFD, 0xFFFD}},
      {"a lead before another lead", "\xC3\xC3\xA9", {0xFFFD, 0xE9}},
      {"three bytes cut after two", "\xE4\xB8-", {0xFFFD, '-'}},
      {"four bytes cut after three", "\xF0\x9F\x98-", {0xFFFD, '-'}},
      {"a line feed", "\n", {'\n'}},
  };
  for (const auto& c : cases) {
    const bool valid = c.utf16.find(0xFFFD) == WideString::npos;
    EXPECT_EQ(IsValidUtf8(c.utf8), valid) << c.rule;
    for (const std::string_view before : {"", "\xC3\xA9\xE4\xB8\xAD"}) {
      const WideString wide_before = Utf8ToUtf16(before);
      for (std::size_t run = 0; run <= 34; ++run) {
        const std::string utf8 = std::string(before) + std::string(run, 'x') + c.utf8 + "yz";
        const WideString expected = wide_before + WideString(run, 'x') + c.utf16 + WideString{'y', 'z'};
        EXPECT_EQ(Utf8ToUtf16(utf8), expected) << c.rule << ", after " << run;
        EXPECT_EQ(IsValidUtf8(utf8), valid) << c.rule << ", after " << run;
        WideString with_cr_lf;
        Utf8ToUtf16(utf8, with_cr_lf, LineFeeds::kAsCrLf);
        EXPECT_EQ(with_cr_lf, WithCarriageReturns(expected)) << c.rule << ", after " << run;
        // Cut at the end, a sequence leaves what it took so far as one U+FFFD.
        if (c.utf8.size() > 1 && valid) {
          const std::string cut = utf8.substr(0, utf8.size() - 3);
          EXPECT_EQ(Utf8ToUtf16(cut), wide_before + WideString(run, 'x') + WideString{0xFFFD}) << c.rule;
          EXPECT_FALSE(IsValidUtf8(cut)) << c.rule;
        }
      }
    }
  }
}

// Each rule of the encoding, by all three conversions from UTF-16: a lone
// surrogate is U+FFFD from wide text and refuses a file's bytes, whose
// measure says so; the measure is what the conversion writes.
TEST(Utf8, EachEncodingRuleHoldsWhereverItFalls) {
  const struct {
    const char* rule;
    WideString utf16;
    std::string utf8;  // from wide text
    bool refused;      // as a file's bytes
  } cases[] = {
      {"one byte, the last", {0x7F}, "\x7F", false},
      {"NUL", {0}, std::string(1, '\0'), false},
      {"two bytes, the first", {0x80}, "\xC2\x80", false},
      {"two bytes, the last", {0x7FF}, "\xDF\xBF", false},
      {"three bytes, the first", {0x800}, "\xE0\xA0\x80", false},
      {"three bytes, before the surrogates", {0xD7FF}, "\xED\x9F\xBF", false},
      {"three bytes, after the surrogates", {0xE000}, "\xEE\x80\x80", false},
      {"three bytes, the last", {0xFFFF}, "\xEF\xBF\xBF", false},
      {"the first pair", {0xD800, 0xDC00}, "\xF0\x90\x80\x80", false},
      {"the last pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF", false},
      {"a lone high surrogate", {0xDBFF}, "\xEF\xBF\xBD", true},
      {"a lone low surrogate", {0xDC00}, "\xEF\xBF\xBD", true},
      {"a pair the wrong way round", {0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", true},
      {"a high surrogate before a pair", {0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80", true},
      {"a high surrogate before other text", {0xD800, 0xE9}, "\xEF\xBF\xBD\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    for (const WideString& before : {WideString(), WideString{0xE9, 0x4E2D, 0xE9}}) {
      for (std::size_t run = 0; run <= 34; ++run) {
        const WideString utf16 = before + WideString(run, 'x') + c.utf16 + WideString(run % 11, 'y');
        const std::string expected = Utf16ToUtf8(before) + std::string(run, 'x') + c.utf8 + std::string(run % 11, 'y');
        EXPECT_EQ(Utf16ToUtf8(utf16), expected) << c.rule << ", after " << run;
        const std::string bytes = LittleEndianBytes(utf16);
        const auto* const units = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t measure = Utf8LengthOfUtf16LeBytes(units, utf16.size());
        std::string file(3 * utf16.size(), '#');
        const char* const end = Utf16LeBytesToUtf8(units, utf16.size(), file.data(), file.data() + file.size());
        if (c.refused) {
          EXPECT_EQ(measure, kHoldsLoneSurrogate) << c.rule << ", after " << run;
          EXPECT_EQ(end, nullptr) << c.rule << ", after " << run;
        } else {
          EXPECT_EQ(measure, expected.size()) << c.rule << ", after " << run;
          ASSERT_NE(end, nullptr) << c.rule << ", after " << run;
          EXPECT_EQ(file.substr(0, static_cast<std::size_t>(end - file.data())), expected) << c.rule;
        }
      }
    }
  }
}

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
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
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
      "a",
      "xyz",
      "\n",
      "\r\n",
      "\xC3\xA9",
      "\xDF\xBF",
      "\xE4\xB8\xAD",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xEF\xBF\xBF",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\x80",
      "\xBF",
      "\xC3",
      "\xE4\xB8",
      "\xF0\x9F\x98",
      "\xF8\x88\x80\x80\x80",
      "\xFF",
      std::string(17, 'q'),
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
    const char* end = Utf16LeBytesToUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), text.size(), file.data(),
                                         file.data() + file.size());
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
