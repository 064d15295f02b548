// MicroDVD: frames at the file's, the user's or the default rate.
#include <gtest/gtest.h>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

Reading Read(const std::string& text) { return ReadWith(tool::ReadMicroDvd, "in.sub", text); }

TEST(MicroDvdFormat, ReadsFramesAtTheRateTheFileNames) {
  struct Case {
    const char* what;
    std::string input;
    std::string cues;
  };
  const Case cases[] = {
      {"23.976 by default", "{24}{48}One|two\n{1000}{1100}Three", "1 1001-2002 One\ntwo|2 41708-45879 Three"},
      {"a rate line", "{1}{1}25\n{25}{50}One", "1 1000-2000 One"},
      {"a rate line counting from 0", "{0}{0}25.000\n{25}{50}One", "1 1000-2000 One"},
      {"the rate line only first", "{25}{50}One\n{1}{1}25", "1 1043-2085 One|2 42-42 25"},
      {"control codes dropped", "{1}{1}25\n{25}{50}{y:i}Slanted|{c:$0000FF}red", "1 1000-2000 Slanted\nred"},
      {"a leading slash is italic", "{1}{1}25\n{25}{50}/Song|/more", "1 1000-2000 Song\nmore"},
      {"braces that are no code stay", "{1}{1}25\n{25}{50}{x} a/b", "1 1000-2000 {x} a/b"},
      {"an empty end lasts to the next cue", "{1}{1}25\n{25}{}One\n{75}{100}Two\n{200}{}Last",
       "1 1000-3000 One|2 3000-4000 Two|3 8000-11000 Last"},
      {"CR LF and blank lines", "{1}{1}25\r\n\r\n{25}{50}One\r\n", "1 1000-2000 One"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.input).cues, c.cues);
  }
}

TEST(MicroDvdFormat, SkipsMalformedLinesWithAWarningNamingTheLine) {
  struct Case {
    const char* what;
    std::string input;
    std::string warning;
  };
  const Case cases[] = {
      {"no frames", "{1}{1}25\nplain text\n{25}{50}Good", "in.sub:2: not a MicroDVD line '{start}{end}text'; skipped"},
      {"letters for a frame", "{1}{1}25\n{2a}{50}Bad\n{25}{50}Good", "in.sub:2: not a MicroDVD line"},
      {"the end before the start", "{1}{1}25\n{50}{25}Bad\n{25}{50}Good", "in.sub:2: impossible frames"},
      {"more digits than a frame number holds", "{1}{1}25\n{12345678901}{12345678902}Bad\n{25}{50}Good",
       "in.sub:2: not a MicroDVD line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = Read(c.input);
    EXPECT_EQ(reading.cues, "1 1000-2000 Good");
    ASSERT_FALSE(reading.warnings.empty());
    EXPECT_EQ(reading.warnings[0].substr(0, c.warning.size()), c.warning);
  }
  tool::ReadReport strict("in.sub", true);
  EXPECT_THROW(tool::ReadMicroDvd("{1}{1}25\nbad\n{25}{50}Good", strict), tool::ToolError);
}

TEST(MicroDvdFormat, TheUsersRateOverridesTheFilesWithANote) {
  tool::ReadReport report("in.sub", false);
  const tool::ReadResult read = tool::ReadMicroDvdAt("{1}{1}25\n{50}{100}One", 50, report);
  EXPECT_EQ(Describe(read.cues), "1 1000-2000 One");
  ASSERT_EQ(report.Warnings().size(), 1u);
  EXPECT_EQ(report.Warnings()[0], "in.sub: the file's frame rate 25 overridden by --fps");
  EXPECT_EQ(tool::FrameRateOf("29.97"), 30000.0 / 1001);
  EXPECT_EQ(tool::FrameRateOf("25"), 25.0);
  for (const char* bad : {"", "0", "-25", "25fps", "1e3", "1001"}) EXPECT_FALSE(tool::FrameRateOf(bad)) << bad;
}

TEST(MicroDvdFormat, WritesARateLineAndFramesThatReadBack) {
  tool::Cues cues(2);
  cues[0] = {1, 0, 0, u"One\nline|two", {}};
  cues[0].start_ms = 1000, cues[0].end_ms = 2000;
  cues[1] = {2, 0, 0, u"/not italic", {}};
  cues[1].start_ms = 3000, cues[1].end_ms = 4500;
  const std::string written = tool::WriteMicroDvdAt(cues, {}, 25);
  EXPECT_EQ(written, "{1}{1}25\n{25}{50}One|line/two\n{75}{113} /not italic\n");
  EXPECT_EQ(Read(written).cues, "1 1000-2000 One\nline/two|2 3000-4520  /not italic");
  EXPECT_EQ(tool::WriteMicroDvd(cues, {}).substr(0, 13), "{1}{1}23.976\n");
}

}  // namespace
}  // namespace orvel::testing
