// What convert keeps: each reader's inline styles and placement, written by
// each writer, and what independent readers make of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "format_test_support.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

// The runs as "<i>", "<b>", "<u>", "<c #RRGGBB>" tags, for comparing readings.
std::string Styled(const tool::Cue& cue) {
  if (cue.runs.empty()) return Utf16ToUtf8(cue.text);
  const tool::Tags tags = {[](char kind, const tool::TextStyle& style) {
                             return kind == 'c' ? "<c " + tool::HexColor(*style.color) + ">"
                                                : std::string("<") + kind + ">";
                           },
                           [](char kind) { return std::string("</") + kind + ">"; },
                           [](std::string_view text) { return std::string(text); }, "\n"};
  return tool::TaggedText(cue.runs, tags);
}

tool::ReadResult ReadKeeping(const char* format, const std::string& text,
                             std::vector<std::string>* warnings = nullptr) {
  tool::ReadReport report("in", false, true);
  tool::ReadResult read = tool::FormatNamed(format).read(text, report);
  if (warnings != nullptr) *warnings = report.Warnings();
  return read;
}

const char* const kStyled = "<i>it</i> <b>bold <u>under</u></b> <c #FF8000>orange</c>\nline two";

TEST(MarkupConversion, EachReaderKeepsInlineStyles) {
  struct Case {
    const char* format;
    std::string input;
    std::string styled;
  };
  const Case cases[] = {
      {"srt",
       "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <b>bold <u>under</u></b> <font color=\"#ff8000\">orange</font>\n"
       "line two\n",
       kStyled},
      {"vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\n<i>it</i> <b>bold <u>under</u></b> <c.yellow>yellow</c>\nline two\n",
       "<i>it</i> <b>bold <u>under</u></b> <c #FFFF00>yellow</c>\nline two"},
      {"vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\n<c.yellow.loud>y</c> <v Bob>voice</v>\n", "<c #FFFF00>y</c> voice"},
      {"ass",
       "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\i1}it{\\i0} {\\b1}bold {\\u1}under{\\u0}{\\b0} "
       "{\\c&H0080FF&}orange{\\c}\\Nline two\n",
       kStyled},
      {"ass",
       "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
       "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\b700\\1c&HFF0000&}a{\\r}b\n",
       "<b><c #0000FF>a</c></b>b"},
      {"sami",
       "<SAMI><BODY><SYNC Start=1000><P><i>it</i> <b>bold <u>under</u></b> <font color=#ff8000>orange</font><br>"
       "line two<SYNC Start=2000><P>&nbsp;</BODY></SAMI>",
       kStyled},
      {"microdvd", "{1}{1}25\n{25}{50}{y:i}it|{Y:b}{c:$0080FF}all|rest\n",
       "<i>it</i>\n<b><c #FF8000>all</c>\nrest</b>"},
      {"microdvd", "{1}{1}25\n{25}{50}/slanted|plain\n", "<i>slanted</i>\nplain"},
      {"ttml",
       "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:tts=\"http://www.w3.org/ns/ttml#styling\"><head><styling>"
       "<style xml:id=\"u\" tts:textDecoration=\"underline\"/></styling></head>"
       "<body tts:color=\"white\"><div><p begin=\"1s\" end=\"2s\"><span tts:fontStyle=\"italic\">it</span> "
       "<span tts:fontWeight=\"bold\">bold <span style=\"u\">under</span></span> "
       "<span tts:color=\"#FF8000\">orange</span><br/>line two</p></div></body></tt>",
       kStyled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + ": " + c.input);
    std::vector<std::string> warnings;
    const tool::ReadResult read = ReadKeeping(c.format, c.input, &warnings);
    ASSERT_EQ(read.cues.size(), 1u);
    EXPECT_EQ(Styled(read.cues[0]), c.styled);
    // What is kept is not reported; import, which keeps nothing, still reports it.
    for (const std::string& warning : warnings) {
      EXPECT_EQ(warning.find("markup such as"), std::string::npos) << warning;
    }
    tool::ReadReport import_report("in", false);
    tool::FormatNamed(c.format).read(c.input, import_report);
    EXPECT_FALSE(import_report.Warnings().empty());
  }
}

TEST(MarkupConversion, EveryWriterWritesWhatItsReaderReadsBack) {
  const tool::ReadResult source = ReadKeeping(
      "srt",
      "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <b>bold <u>under</u></b> <font color=\"#ff8000\">orange</font>\n"
      "line two\n");
  // MicroDVD styles whole lines, SubViewer and SBV hold no style at all.
  const std::pair<const char*, std::string> cases[] = {
      // WebVTT's colours are its eight classes: orange comes back as the nearest, yellow.
      {"srt", kStyled},
      {"vtt", "<i>it</i> <b>bold <u>under</u></b> <c #FFFF00>orange</c>\nline two"},
      {"ass", kStyled},
      {"sami", kStyled},
      {"ttml", kStyled},
      {"microdvd", "<i>it bold under orange</i>\nline two"},
      {"sbv", "it bold under orange\nline two"},
  };
  for (const auto& [format, styled] : cases) {
    SCOPED_TRACE(format);
    const std::string written = tool::FormatNamed(format).write(source.cues, {});
    const tool::ReadResult back = ReadKeeping(format, written);
    ASSERT_EQ(back.cues.size(), 1u) << written;
    EXPECT_EQ(Styled(back.cues[0]), styled) << written;
  }
}

// ffmpeg's readers turn each format's markup into ASS override tags.
TEST(MarkupConversion, FfmpegReadsTheStylesOfConvertedFiles) {
  TempDir dir;
  const tool::ReadResult source =
      ReadKeeping("srt",
                  "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <b>bold</b> <font color=\"#ff8000\">orange</font>\n"
                  "<u>two</u>\n");
  const std::pair<const char*, const char*> cases[] = {
      {"srt", "{\\i1}it{\\i0} {\\b1}bold{\\b0} {\\c&H80FF&}orange{\\c}\\N{\\u1}two{\\u0}"},
      {"vtt", "{\\i1}it{\\i0} {\\b1}bold{\\b0} orange\\N{\\u1}two{\\u0}"},  // ffmpeg ignores WebVTT's classes
      {"ass", "{\\i1}it{\\i0} {\\b1}bold{\\b0} {\\c&H0080FF&}orange{\\c}\\N{\\u1}two{\\u0}"},
      {"sami", "{\\i1}it{\\i0} {\\b1}bold{\\b0} {\\c&H80FF&}orange{\\c}\\N{\\u1}two{\\u0}"},
  };
  for (const auto& [format, events] : cases) {
    SCOPED_TRACE(format);
    const std::string path = (dir / (std::string("out.") + format)).string();
    std::ofstream(path, std::ios::binary) << tool::FormatNamed(format).write(source.cues, {});
    const CommandRun run = RunCommand("(ffmpeg -v error -nostdin -i '" + path + "' -f ass - 2>/dev/null)");
    const std::size_t dialogue = run.output.find("Dialogue:");
    ASSERT_NE(dialogue, std::string::npos) << run.output;
    std::string line = run.output.substr(dialogue, run.output.find('\n', dialogue) - dialogue);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    EXPECT_EQ(line.substr(line.find(",,") + 2).substr(line.substr(line.find(",,") + 2).find(",,") + 2), events);
  }
}

TEST(MarkupConversion, TheImscProcessorShowsTheStylesOfTheTtmlExport) {
  const std::string imsc = std::string(ORVEL_TEST_SOURCE_DIR) + "/tools/imsc";
  if (!std::filesystem::exists(imsc + "/node_modules/imsc")) GTEST_SKIP() << "the imsc package is not installed";
  TempDir dir;
  const tool::ReadResult source =
      ReadKeeping("srt",
                  "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <b>bold</b> <font color=\"#ff8000\">orange</font>\n"
                  "{\\an8}two\n");
  const std::string path = (dir / "out.ttml").string();
  SubtitleStyle white;  // as the tool's documents are, which the check takes the body's colour for
  tool::Apply(tool::ToolStyle(), white);
  std::ofstream(path, std::ios::binary) << tool::WriteTtml(source.cues, white);
  EXPECT_EQ(RunCommand("node " + imsc + "/check.js '" + path + "'").output,
            "0 -\n1 [5,10] before <i>it</i> <b>bold</b> <c #FF8000>orange</c>\\ntwo\n2 -\n");
}

// A script's second style becomes a TTML style its paragraphs refer to, as
// the IMSC processor and the export's schema see it.
TEST(MarkupConversion, AScriptsOtherStylesBecomeTtmlStyles) {
  const std::string imsc = std::string(ORVEL_TEST_SOURCE_DIR) + "/tools/imsc";
  if (!std::filesystem::exists(imsc + "/node_modules/imsc")) GTEST_SKIP() << "the imsc package is not installed";
  TempDir dir;
  const tool::ReadResult source = ReadKeeping(
      "ass",
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Outline, Alignment\n"
      "Style: Default,DejaVu Sans,20,&H00FFFFFF,0,0,2,2\nStyle: Sign,DejaVu Serif,24,&H0000FFFF,0,-1,1,2\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Plain\nDialogue: 0,0:00:03.00,0:00:04.00,Sign,A {\\b1}sign\n"
      "Dialogue: 0,0:00:05.00,0:00:06.00,Default,Plain\n");
  ASSERT_EQ(source.styles.size(), 1u);
  SubtitleStyle main;  // the script's main style, as convert takes it
  tool::Apply(source.style, main);
  const std::string written = tool::WriteTtmlStyled(source.cues, main, source.styles);
  EXPECT_NE(written.find("<style xml:id=\"s2\" tts:fontFamily=\"'DejaVu Serif', proportionalSansSerif\""),
            std::string::npos)
      << written;
  const std::string path = (dir / "out.ttml").string();
  std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(RunCommand("node " + imsc + "/check.js '" + path + "'").output,
            "0 -\n1 [5,0] after Plain\n2 -\n3 [5,0] after <i><c #FFFF00>A </c><b><c #FFFF00>sign</c></b></i>\n4 -\n"
            "5 [5,0] after Plain\n6 -\n");
  const CommandRun valid = RunCommand("xmllint --noout --relaxng " + imsc + "/ttml_export.rng '" + path + "'");
  EXPECT_EQ(valid.exit_code, 0) << valid.output;
}

}  // namespace
}  // namespace orvel::testing
