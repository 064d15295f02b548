/*
 * Checks how numbers and booleans are turned into text and read back. The number formatters write
 * into a buffer supplied by the caller, and float output is compared with std::to_chars as well as
 * with fixed strings. The full readers take leading blanks, stop at the first character that does
 * not fit and clamp integers out of range, while ParsePlainNumber refuses all but simple forms and
 * must agree with them on what it takes. The random tests use fixed seeds, so a failure can be
 * repeated.
 */
#include "xml/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace orvel::xml {
namespace {

TEST(NumberText, FloatsAreWrittenAsPercentPointSixG) {
  struct Case {
    float value;
    const char* text;
  };
  // Six significant digits, without trailing zeros: 999999 fits as it is, while 9999995 needs
  // seven and rounds up to 1e+07. The exponent form starts below 0.0001, so 0.00001 becomes 1e-05.
  // 1.0e-45f is stored as the smallest denormal, hence 1.4013e-45.
  const Case cases[] = {
      {24.0f, "24"},
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {-3.0f, "-3"},
      {0.00001f, "1e-05"},
      {1000000.0f, "1e+06"},
      {123.4567f, "123.457"},
      {2.0f / 3.0f, "0.666667"},
      {0.0001f, "0.0001"},
      {999999.0f, "999999"},
      {9999995.0f, "1e+07"},
      {-0.0f, "-0"},
      {0.9f, "0.9"},
      {3.4028235e38f, "3.40282e+38"},
      {1.0e-45f, "1.4013e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    NumberBuffer buffer;
    EXPECT_EQ(FormatFloat(c.value, buffer), c.text);
    // The buffer itself must hold the text from its first byte and end in a zero, beyond what the
    // returned value shows.
    EXPECT_STREQ(buffer.data(), c.text);
  }
}

// Every kind of float (random bit patterns, and those of few digits) as
// to_chars writes it to a precision of six, printf's "%.6g" by its definition.
TEST(NumberText, FloatsAreWrittenAsToAPrecisionOfSix) {
  std::mt19937 random(17);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // Odd rounds use thousandths from -1000 to 1000: the remainder is 0 to 2000000, less 1000000,
    // divided by 1000. Random bits alone would seldom give values with so few digits.
    if (i % 2 == 1) value = static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) / 1000.0f;
    // NaN is left out, so nothing here fixes its text.
    if (std::isnan(value)) continue;
    char expected[64];
    // Widening a float to double is exact, so this rounds the same value that printf would be
    // passed.
    const char* end =
        std::to_chars(expected, expected + sizeof expected, static_cast<double>(value), std::chars_format::general, 6)
            .ptr;
    NumberBuffer buffer;
    ASSERT_EQ(FormatFloat(value, buffer), std::string_view(expected, static_cast<std::size_t>(end - expected)))
        << "bits " << bits;
  }
}

TEST(NumberText, IntegersAreWrittenInPlainDecimal) {
  // One buffer serves all the calls, so each result is compared before the next call overwrites
  // it.
  NumberBuffer buffer;
  EXPECT_EQ(FormatInt32(-1, buffer), "-1");
  // The magnitude of INT32_MIN does not fit in an int32, so simply negating the value would
  // overflow.
  EXPECT_EQ(FormatInt32(INT32_MIN, buffer), "-2147483648");
  EXPECT_EQ(FormatUInt32(0xFF000000u, buffer), "4278190080");
  EXPECT_EQ(FormatUInt32(0, buffer), "0");
  EXPECT_EQ(FormatInt64(INT64_MIN, buffer), "-9223372036854775808");
  EXPECT_EQ(FormatInt64(INT64_MAX, buffer), "9223372036854775807");
  EXPECT_STREQ(FormatBool(0), "false");
  EXPECT_STREQ(FormatBool(1), "true");
  // Any nonzero byte counts as true, not just 1.
  EXPECT_STREQ(FormatBool(128), "true");
}

TEST(NumberText, Int32ReadingRules) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  // Values are compared as unsigned bits, so -1 is 0xFFFFFFFF. A # must be the very first
  // character and starts hexadecimal: #-10 is minus 16, or 0xFFFFFFF0, and too large a value gives
  // 0xFFFFFFFF whatever its sign. Decimal text clamps to the int32 range instead, so 2147483648
  // gives 2147483647 and -3000000000 gives 0x80000000.
  const Case cases[] = {
      {"#FF8000", 16744448},
      {"#ff8000", 16744448},
      {"#0x10", 16},
      {"#0X10", 16},
      {"#-1", 0xFFFFFFFF},
      {"#-10", 0xFFFFFFF0},
      {"#100000000", 0xFFFFFFFF},
      {"#-100000000", 0xFFFFFFFF},
      {"# ff", 255},
      {"#", 0},
      {"#0x", 0},
      {"#zz", 0},
      {" #10", 0},
      {"255", 255},
      {" 42", 42},
      {"\t\n\v\f\r+7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-1", 0xFFFFFFFF},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967295", 2147483647},
      {"-2147483648", 0x80000000},
      {"-3000000000", 0x80000000},
      {"99999999999999999999999", 2147483647},
      {"--1", 0},
      {"- 1", 0},
      {"0x10", 0},
      {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, UInt32ReadsTheWholeUnsignedRange) {
  struct Case {
    const char* text;
    std::uint32_t value;
  };
  // Positive values run up to 4294967295 and clamp there, where ParseInt32 stops at 2147483647.
  // Negative ones still clamp at the int32 minimum, so -3000000000 gives 0x80000000.
  const Case cases[] = {
      {"4294967295", 0xFFFFFFFF},
      {"4278190080", 0xFF000000},
      {"2147483648", 0x80000000},
      {"4294967296", 0xFFFFFFFF},
      {"99999999999999999999999", 0xFFFFFFFF},
      {"-1", 0xFFFFFFFF},
      {"-3000000000", 0x80000000},
      {"#FF000000", 0xFF000000},
      {" +7x", 7},
      {"abc", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, Int64ReadingRules) {
  EXPECT_EQ(ParseInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseInt64("-9223372036854775809"), INT64_MIN);
  EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseInt64("9223372036854775808"), INT64_MAX);
  EXPECT_EQ(ParseInt64("9999999999999999999"), INT64_MAX);  // the most digits read unchecked
  // Leading zeros do not count towards overflow, however many digits the text has.
  EXPECT_EQ(ParseInt64("00000000000000000000042"), 42);
  // This is 2 to the 64th, which would wrap to 0 in unsigned arithmetic; it has to clamp instead.
  EXPECT_EQ(ParseInt64("18446744073709551616"), INT64_MAX);
  EXPECT_EQ(ParseInt64(" -12x"), -12);
  EXPECT_EQ(ParseInt64("#10"), 0);  // no hexadecimal form for 64-bit values
  EXPECT_EQ(ParseInt64(""), 0);
}

TEST(NumberText, BooleanIsTrueOnlyForTheWordTrue) {
  struct Case {
    const char* text;
    std::uint8_t value;
  };
  // Case is ignored, but the whole text must match: a blank on either side or an extra letter
  // makes it false, and so does 1.
  const Case cases[] = {{"true", 1}, {"TRUE", 1},  {"True", 1},  {"tRuE", 1}, {"false", 0}, {"1", 0},
                        {"yes", 0},  {" true", 0}, {"true ", 0}, {"", 0},     {"truee", 0}, {"t", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseBool(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, FloatReadingRules) {
  struct Case {
    const char* text;
    float value;
  };
  // Reading keeps the longest valid start: 1e has no exponent digits and gives 1, and 0x without
  // digits gives the 0 before the x. In hexadecimal the exponent is a power of two, so 0x1p4 is
  // 16, and 0X.8 is 8/16 = 0.5. A comma is not a decimal point, so 0,5 stops at 0.
  const Case cases[] = {
      {"123.457", 123.457f}, {"0.5", 0.5f},    {" -2", -2.0f}, {"+1.5", 1.5f}, {".25", 0.25f},   {"5.", 5.0f},
      {"1e3", 1000.0f},      {"1E-2", 0.01f},  {"1e", 1.0f},   {"2.5x", 2.5f}, {"0x1p4", 16.0f}, {"0X.8", 0.5f},
      {"-0x10", -16.0f},     {"0x", 0.0f},     {"0xg", 0.0f},  {"abc", 0.0f},  {"", 0.0f},       {"--1", 0.0f},
      {"1e-50", 0.0f},       {"1e-999", 0.0f}, {"0,5", 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFloat(c.text), c.value) << '"' << c.text << '"';

  // Nothing that is not finite comes out: such a text reads as unreadable.
  for (const char* text :
       {"1e39", "-1e39", "1e999", "0x1p99999", "inf", "-Infinity", "nan", "NAN(123)", "3.4028236e38"}) {
    EXPECT_EQ(ParseFloat(text), 0.0f) << text;
  }
  // Just above the largest float still rounds to it.
  EXPECT_EQ(ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
  // The largest float is about 3.40282347e38 and the next step would be 3.40282367e38. This text
  // lies just below their midpoint, about 3.40282357e38, and rounds down; 3.4028236e38 above lies
  // past it and reads as 0.
  EXPECT_EQ(ParseFloat("3.40282356e38"), std::numeric_limits<float>::max());
}

TEST(NumberText, ShortDecimalsReadAsTheFullConversionReadsThem) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // 1 to 15 digits, the point anywhere among them.
    const std::string digits = std::to_string(random() % 1000000000000000ull);
    // Ranges from 0 to the digit count, so the point may also come first or last, as in .123 or
    // 123.
    const std::size_t point = random() % (digits.size() + 1);
    const std::string text = digits.substr(0, point) + "." + digits.substr(point);
    double expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    // The expected value is rounded to double and then to float; converting straight to float
    // could differ in the last bit in rare cases.
    ASSERT_EQ(ParseFloat(text), static_cast<float>(expected)) << text;
    float plain = 0.0f;
    ASSERT_TRUE(ParsePlainNumber(text.c_str(), &plain)) << text;
    ASSERT_EQ(plain, static_cast<float>(expected)) << text;
  }
}

// The plain-form readers take what they can and give what the full readers
// give; everything else they leave to them.
TEST(NumberText, PlainFormsReadAsTheFullReadersReadThem) {
  // The table accepts nine digits for int32 and refuses ten, accepts eighteen for int64 and
  // refuses nineteen, and for floats accepts fifteen and refuses sixteen, not counting the point.
  // Blanks, a plus sign, exponents and # are refused.
  const struct {
    const char* text;
    bool int32, int64, real;  // whether each plain reader takes it
  } cases[] = {
      {"0", true, true, true},
      {"-0", true, true, true},
      {"1500", true, true, true},
      {"-123456789", true, true, true},
      {"1234567890", false, true, true},  // ten digits could leave the int32 range
      {"123456789012345678", false, true, false},
      {"1234567890123456789", false, false, false},
      {"0.5", false, false, true},
      {"-0.25", false, false, true},
      {"5.", false, false, true},
      {".5", false, false, true},
      {"12345678.9012345", false, false, true},
      {"1234567890.123456", false, false, false},  // sixteen digits
      {"", false, false, false},
      {"-", false, false, false},
      {".", false, false, false},
      {"1.2.3", false, false, false},
      {" 1", false, false, false},
      {"+1", false, false, false},
      {"1 ", false, false, false},
      {"1e5", false, false, false},
      {"--1", false, false, false},
      {"#10", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t int32 = 7;
    std::int64_t int64 = 7;
    float real = 7;
    // The type of the output pointer selects the reader, and the value is compared only when the
    // reader took the text.
    ASSERT_EQ(ParsePlainNumber(c.text, &int32), c.int32);
    ASSERT_EQ(ParsePlainNumber(c.text, &int64), c.int64);
    ASSERT_EQ(ParsePlainNumber(c.text, &real), c.real);
    if (c.int32) EXPECT_EQ(static_cast<std::uint32_t>(int32), ParseInt32(c.text));
    if (c.int64) EXPECT_EQ(int64, ParseInt64(c.text));
    if (c.real) {
      EXPECT_EQ(real, ParseFloat(c.text));
      // 0 and -0 compare equal, so the sign of "-0" needs its own check.
      EXPECT_EQ(std::signbit(real), std::signbit(ParseFloat(c.text)));
    }
  }
}

TEST(NumberText, SixSignificantDigitsSurviveAWriteAndARead) {
  NumberBuffer buffer;
  // 123.4567 is written as 123.457, so the seventh digit is lost and the value read back is
  // 123.457f, not the original.
  EXPECT_EQ(ParseFloat(FormatFloat(123.4567f, buffer)), 123.457f);
  EXPECT_EQ(ParseFloat(FormatFloat(0.9f, buffer)), 0.9f);
}

}  // namespace
}  // namespace orvel::xml
