#include "text/line_feeds.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace orvel {
namespace {

WideString DecodedWithCrLf(const std::string& utf8) {
  WideString out = ORVEL_WIDE("storage of an earlier, longer text");
  Utf8ToUtf16(utf8, out, LineFeeds::kAsCrLf);
  return out;
}

// The rule as a UTF-16 text undergoes it and as the UTF-8 decoding applies it.
TEST(LineFeeds, LoneLineFeedsBecomeCrLf) {
  const struct {
    const WideChar* stored;
    const WideChar* read;
  } cases[] = {
      {ORVEL_WIDE("a\nb"), ORVEL_WIDE("a\r\nb")},   {ORVEL_WIDE("a\r\nb"), ORVEL_WIDE("a\r\nb")},
      {ORVEL_WIDE("\n\n"), ORVEL_WIDE("\r\n\r\n")}, {ORVEL_WIDE("\r\n\n\r\n"), ORVEL_WIDE("\r\n\r\n\r\n")},
      {ORVEL_WIDE("\r\r\n"), ORVEL_WIDE("\r\r\n")}, {ORVEL_WIDE("\na"), ORVEL_WIDE("\r\na")},
      {ORVEL_WIDE("\r"), ORVEL_WIDE("\r")},         {ORVEL_WIDE(""), ORVEL_WIDE("")},
      {ORVEL_WIDE("caf\u00E9\n\u4E2D"), ORVEL_WIDE("caf\u00E9\r\n\u4E2D")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithCarriageReturns(c.stored), c.read);
    EXPECT_EQ(DecodedWithCrLf(Utf16ToUtf8(c.stored)), c.read);
  }
}

// The decoding takes sixteen ASCII bytes at a time: a line feed must be found
// at each place in and after such a run, also right after a character of
// several bytes and next to the text's end.
TEST(LineFeeds, FoundAtEveryPlaceOfAnAsciiRun) {
  for (const std::string before : {"", "\xC3\xA9", "\r", "\xE4\xB8\xAD\r"}) {
    for (std::size_t run = 0; run <= 40; ++run) {
      for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        const std::string utf8 = std::string(run, 'x') + before + "\n" + std::string(after, 'y') + "\n";
        EXPECT_EQ(DecodedWithCrLf(utf8), WithCarriageReturns(Utf8ToUtf16(utf8))) << run << " " << after;
      }
    }
  }
}

}  // namespace
}  // namespace orvel
