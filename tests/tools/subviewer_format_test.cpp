// SubViewer 2 and SBV, read by one reader and written by two writers.
#include <gtest/gtest.h>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

Reading Read(const std::string& text) { return ReadWith(tool::ReadSubViewer, "in.sbv", text); }

const std::string kHeader =
    "[INFORMATION]\n[TITLE]A film\n[AUTHOR]\n[DELAY]0\n[COMMENT]00:00:00.00,00:00:01.00 is no cue\n"
    "[END INFORMATION]\n[SUBTITLE]\n[COLF]&HFFFFFF,[STYLE]bd,[SIZE]18,[FONT]Arial\n";

TEST(SubViewerFormat, ReadsSubViewerAndSbv) {
  struct Case {
    const char* what;
    std::string input;
    std::string cues;
  };
  const Case cases[] = {
      {"SubViewer 2 with its header", kHeader + "00:00:01.00,00:00:02.50\nOne[br]two\n\n00:01:00.05,00:01:01.00\nThree",
       "1 1000-2500 One\ntwo|2 60050-61000 Three"},
      {"SBV with milliseconds and lines", "0:00:01.000,0:00:02.500\nOne\ntwo\n\n0:00:03.000,0:00:04.000\nThree\n",
       "1 1000-2500 One\ntwo|2 3000-4000 Three"},
      {"one fraction digit is tenths", "0:00:01.5,0:00:02.0\nA", "1 1500-2000 A"},
      {"[BR] in any case", "0:00:01.00,0:00:02.00\na[BR]b[Br]c", "1 1000-2000 a\nb\nc"},
      {"CR LF, spaces round the time", "\r\n 0:00:01.000,0:00:02.000 \r\nA\r\n", "1 1000-2000 A"},
      {"hours above 9", "12:00:01.000,12:00:02.000\nLate", "1 43201000-43202000 Late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.input).cues, c.cues);
  }
  EXPECT_TRUE(tool::IsSubViewerText(kHeader));
  EXPECT_TRUE(tool::IsSubViewerText("\n0:00:01.000,0:00:02.000\nA"));
  EXPECT_FALSE(tool::IsSubViewerText("{1}{1}25\n{25}{50}A"));
}

TEST(SubViewerFormat, SkipsMalformedCuesWithAWarningNamingTheLine) {
  struct Case {
    const char* what;
    std::string input;
    std::string warning;
  };
  const std::string good = "\n\n0:00:09.000,0:00:10.000\nGood\n";
  const Case cases[] = {
      {"no comma", "0:00:01.000 0:00:02.000\nBad" + good, "in.sbv:1: text without a time line; skipped"},
      {"seconds above 59", "0:00:61.000,0:00:62.000\nBad" + good, "in.sbv:1: malformed time"},
      {"four fraction digits", "0:00:01.0000,0:00:02.000\nBad" + good, "in.sbv:1: malformed time"},
      {"the end before the start", "0:00:05.000,0:00:02.000\nBad" + good, "in.sbv:1: impossible time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = Read(c.input);
    EXPECT_EQ(reading.cues, "1 9000-10000 Good");
    ASSERT_FALSE(reading.warnings.empty());
    EXPECT_EQ(reading.warnings[0].substr(0, c.warning.size()), c.warning);
  }
}

TEST(SubViewerFormat, WritesBothVariantsSoThatTheyReadBack) {
  tool::Cues cues(1);
  cues[0].id = 1, cues[0].start_ms = 61005, cues[0].end_ms = 62340, cues[0].text = u"One\n\ntwo";
  const std::string sbv = tool::WriteSbv(cues, {});
  EXPECT_EQ(sbv, "0:01:01.005,0:01:02.340\nOne\ntwo\n");
  EXPECT_EQ(Read(sbv).cues, "1 61005-62340 One\ntwo");
  const std::string subviewer = tool::WriteSubViewer(cues, {});
  EXPECT_NE(subviewer.find("[END INFORMATION]\n[SUBTITLE]\n"), std::string::npos);
  EXPECT_NE(subviewer.find("00:01:01.00,00:01:02.34\nOne[br][br]two\n"), std::string::npos);
  EXPECT_EQ(Read(subviewer).cues, "1 61000-62340 One\n\ntwo");
}

}  // namespace
}  // namespace orvel::testing
