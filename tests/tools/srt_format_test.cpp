// SRT as players read it, and as the tool writes it back.
#include <gtest/gtest.h>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

// Feeds SRT text to the reader and compares the cues as one line of description, so that a single
// string covers ids, times, text and placement. Read goes through ReadWith, which is lenient:
// malformed cues become warnings and reading goes on. The strict test therefore calls ReadSrt
// directly with a report of its own. The last test builds cues by hand, writes them and reads the
// result back.
Reading Read(const std::string& text) { return ReadWith(tool::ReadSrt, "in.srt", text); }

TEST(SrtFormat, ReadsWhatPlayersRead) {
  struct Case {
    const char* what;
    std::string input;
    std::string cues;
  };
  const Case cases[] = {
      {"plain", "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n",
       "1 1000-2500 One|2 3000-4000 Two\nlines"},
      {"CR LF", "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nmore\r\n\r\n", "1 1000-2000 One\nmore"},
      {"lone CR", "1\r00:00:01,000 --> 00:00:02,000\rOne\rmore\r\r2\r00:00:03,000 --> 00:00:04,000\rTwo",
       "1 1000-2000 One\nmore|2 3000-4000 Two"},
      {"no blank line before the next number",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\nTwo",
       "1 1000-2000 One|2 3000-4000 Two"},
      {"no blank line and no number", "00:00:01,000 --> 00:00:02,000\nOne\n00:00:03,000 --> 00:00:04,000\nTwo",
       "1 1000-2000 One|2 3000-4000 Two"},
      {"numbers missing continue from the last",
       "7\n00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB", "7 1000-2000 A|8 3000-4000 B"},
      {"wrong numbers kept", "5\n00:00:01,000 --> 00:00:02,000\nA\n\n5\n00:00:03,000 --> 00:00:04,000\nB",
       "5 1000-2000 A|5 3000-4000 B"},
      {"a point before the milliseconds", "1\n00:00:01.250 --> 00:00:02.000\nA", "1 1250-2000 A"},
      {"no hours", "1\n00:01,000 --> 01:02,000\nA", "1 1000-62000 A"},
      {"short fields", "1\n0:0:1,5 --> 0:0:2,50\nA", "1 1005-2050 A"},
      {"hours above 99", "1\n123:00:01,000 --> 123:00:02,000\nLate", "1 442801000-442802000 Late"},
      {"no spaces round the arrow, coordinates after", "1\n00:00:01,000-->00:00:02,000  X1:10 X2:20 Y1:5 Y2:9\nA",
       "1 1000-2000 A"},
      {"blank lines of spaces and tabs",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n \t\n2\n00:00:03,000 --> 00:00:04,000\nB", "1 1000-2000 A|2 3000-4000 B"},
      {"an empty text", "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB",
       "1 1000-2000 |2 3000-4000 B"},
      {"SRT markup dropped",
       "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <B>b</B> <u>u</u> <s>s</s> <font color=\"#ff0000\">red</font>",
       "1 1000-2000 it b u s red"},
      {"any other < is text", "1\n00:00:01,000 --> 00:00:02,000\n5 < 6 > 4, <3 you, a < br> b, <i, <-",
       "1 1000-2000 5 < 6 > 4, <3 you, a < br> b, <i, <-"},
      {"tags that are no markup hidden as players hide them",
       "1\n00:00:01,000 --> 00:00:02,000\n<i/>x <invalid_tag>y</invalid_tag> <v Bob>z <I/>", "1 1000-2000 x y z "},
      {"<br> a line break", "1\n00:00:01,000 --> 00:00:02,000\na<br>b<BR/>c", "1 1000-2000 a\nb\nc"},
      {"a field with more digits than it needs", "1\n00:00:0006,878 --> 00:00:0008,0100\nA", "1 6878-8100 A"},
      {"numpad codes place the cue",
       "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Top\n\n2\n00:00:03,000 --> 00:00:04,000\n{\\an1}Low "
       "left\n\n3\n00:00:05,000 --> 00:00:06,000\n{\\an5}Mid",
       "1 1000-2000 Top @8|2 3000-4000 Low left @1|3 5000-6000 Mid @5"},
      {"legacy codes, and the first code counts", "1\n00:00:01,000 --> 00:00:02,000\n{\\a6}Top{\\an2}",
       "1 1000-2000 Top @8"},
      {"other override blocks dropped, braces without a backslash kept",
       "1\n00:00:01,000 --> 00:00:02,000\n{\\b1}bold{\\b0} {x}", "1 1000-2000 bold {x}"},
      {"\\h is a no-break space and \\N a line break; other backslashes are text",
       "1\n00:00:01,000 --> 00:00:02,000\n10\\hkm\\Nnext \\n C:\\x\\",
       "1 1000-2000 10\xC2\xA0"
       "km\nnext \\n C:\\x\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.input).cues, c.cues);
  }
}

TEST(SrtFormat, SkipsMalformedCuesWithAWarningNamingTheLine) {
  struct Case {
    const char* what;
    std::string input;
    std::string cues;
    std::string warning;
  };
  const std::string good = "\n\n9\n00:00:09,000 --> 00:00:10,000\nGood\n";
  const Case cases[] = {
      {"a bad time line", "1\n00:00:01,000 --> 00:00:02\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: malformed time '00:00:01,000 --> 00:00:02'; skipped"},
      {"letters in a time", "1\n00:00:0a,000 --> 00:00:02,000\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: malformed time"},
      {"minutes above 59", "1\n00:61:00,000 --> 00:62:00,000\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: impossible time"},
      {"an end before the start", "1\n00:00:05,000 --> 00:00:04,000\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: impossible time"},
      {"milliseconds of 1000 and more", "1\n00:00:01,1000 --> 00:00:02,000\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: impossible time"},
      {"more digits than any time holds", "1\n00:00:0000000001,000 --> 00:00:02,000\nBad" + good, "9 9000-10000 Good",
       "in.srt:2: malformed time"},
      {"a block without a time line", "Just text\nmore" + good, "9 9000-10000 Good",
       "in.srt:1: text without a time line; skipped"},
      {"text after a blank line inside a cue", "1\n00:00:01,000 --> 00:00:02,000\nA\n\nstray" + good,
       "1 1000-2000 A|9 9000-10000 Good", "in.srt:5: text without a time line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = Read(c.input);
    EXPECT_EQ(reading.cues, c.cues);
    ASSERT_FALSE(reading.warnings.empty());
    EXPECT_NE(reading.warnings[0].find(c.warning), std::string::npos) << reading.warnings[0];
  }
}

TEST(SrtFormat, StrictRefusesAtTheFirstProblem) {
  // True makes the report strict: the first problem throws a ToolError and is not recorded as a
  // warning.
  tool::ReadReport report("in.srt", true);
  try {
    tool::ReadSrt("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:0x,000 --> 00:00:04,000\nB\n", report);
    FAIL() << "no error";
  } catch (const tool::ToolError& error) {
    EXPECT_EQ(error.exit_code, 1);
    // rfind from position 0 tests for a prefix. The message starts with the file name; the
    // program's name that the command line prints in front is not part of it.
    EXPECT_EQ(std::string(error.what()).rfind("in.srt:6: malformed time", 0), 0u) << error.what();
  }
}

TEST(SrtFormat, MarkupIsReportedOnceForAllCues) {
  const Reading reading =
      Read("1\n00:00:01,000 --> 00:00:02,000\n<i>A</i>\n\n2\n00:00:03,000 --> 00:00:04,000\n<b>B</b>\n");
  ASSERT_EQ(reading.warnings.size(), 1u);
  EXPECT_EQ(reading.warnings[0], "in.srt:2: markup such as <i> dropped from 2 cues");
  const Reading hidden =
      Read("1\n00:00:01,000 --> 00:00:02,000\n<i>A</i><x_y>\n\n2\n00:00:03,000 --> 00:00:04,000\n<v Bob>B\n");
  const std::vector<std::string> expected = {
      "in.srt:2: markup such as <i> dropped from 1 cue",
      "in.srt:2: tags that are no SRT markup (such as <invalid_tag>) dropped from 2 cues"};
  EXPECT_EQ(hidden.warnings, expected);
}

TEST(SrtFormat, WritesNumpadCodesForPlacesOtherThanTheBottomCentre) {
  tool::Cues cues(3);
  cues[0] = {4, 1000, 2000, u"Top", {}};
  cues[0].placement.row = tool::Row::kTop;
  cues[0].placement.x = 0.5f, cues[0].placement.y = 0.05f;
  // SRT ends a cue at a blank line, so the writer must leave out the empty line in this text.
  // Otherwise its second half would be read as text without a time line.
  cues[1] = {5, 3000, 4000, u"Bottom\n\nafter an empty line", {}};
  cues[1].placement.row = tool::Row::kTop;
  // The row is the top, as in the first cue, but the point at 0.9 of the height puts the text at
  // the bottom, so no code is written. At 0.05 the first cue gets {\an8}.
  cues[1].placement.x = 0.5f, cues[1].placement.y = 0.9f;
  // 3723004 ms is 1 h, 2 min, 3 s and 4 ms, which checks that each field carries over and is
  // padded with zeros.
  cues[2] = {6, 3723004, 3724000, u"Left middle", tool::PlacementOfNumpad(4)};
  const std::string written = tool::WriteSrt(cues, SubtitleStyle{});
  EXPECT_EQ(written,
            "4\n00:00:01,000 --> 00:00:02,000\n{\\an8}Top\n\n"
            "5\n00:00:03,000 --> 00:00:04,000\nBottom\nafter an empty line\n\n"
            "6\n01:02:03,004 --> 01:02:04,000\n{\\an4}Left middle\n");
  // The points do not survive: SRT holds only a numpad place, so the first cue comes back as @8
  // without coordinates.
  EXPECT_EQ(Read(written).cues,
            "4 1000-2000 Top @8|5 3000-4000 Bottom\nafter an empty line|6 3723004-3724000 Left middle @4");
}

}  // namespace
}  // namespace orvel::testing
