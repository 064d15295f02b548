// The command-line tool run as a user runs it, checked by its outputs.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

using ToolRun = CommandRun;

// Drives the command-line tool against files in a temporary directory and judges it by exit code,
// printed output and the files it leaves behind. Most tests first import a subtitle file into
// doc.xml, then run export, info, render or fonts on that document, so the order of the commands
// matters. Tool takes all arguments as one string, into which Path and Write put full file names.
// Setup steps use ASSERT, because a later command would otherwise work on a document that is
// absent or left from an earlier case.
ToolRun Tool(const std::string& arguments) { return RunTool(arguments); }

// GoogleTest builds a new fixture for each test, so tests do not share dir_. Cases looped over
// within one test do share it and overwrite doc.xml in turn.
class SubtitleTool : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Returns the full path, so that a call can stand inside an argument string. The file then
  // exists before the tool starts.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteBytes(dir_ / name, bytes);
    return Path(name);
  }
  TempDir dir_;
};

TEST_F(SubtitleTool, SrtAndWebVttEdgeCasesImportAndExportBack) {
  struct Case {
    const char* what;
    const char* name;
    std::string input;
    std::string exported;  // as export writes it back in the same format
  };
  const std::string two = "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n";
  const Case cases[] = {
      {"plain", "plain.srt", two, two},
      {"no trailing blank line", "tight.srt", "1\n00:00:01,000 --> 00:00:02,500\nOne",
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n"},
      {"CR LF", "crlf.srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nOne\r\n\r\n",
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n"},
      // Export keeps the document's ids; a cue without a number gets its place in the file.
      {"a cue number missing", "nonumber.srt",
       "00:00:01,000 --> 00:00:02,500\nOne\n\n7\n00:00:03,000 --> 00:00:04,000\nTwo\n",
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n7\n00:00:03,000 --> 00:00:04,000\nTwo\n"},
      {"hours above 99", "long.srt", "1\n123:00:01,000 --> 123:00:02,000\nLate\n",
       "1\n123:00:01,000 --> 123:00:02,000\nLate\n"},
      {"byte order mark", "bom.srt",
       "\xEF\xBB\xBF"
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n",
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n"},
      {"markup dropped", "markup.srt", "1\n00:00:01,000 --> 00:00:02,500\n<i>One</i>\n",
       "1\n00:00:01,000 --> 00:00:02,500\nOne\n"},
      {"WebVTT", "cues.vtt", "WEBVTT\n\nNOTE a comment\n\n00:01.000 --> 00:02.500\nOne &amp; <b>two</b>\n",
       "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.500 line:90%,end size:90%\nOne &amp; two\n"},
      {"WebVTT position", "placed.vtt", "WEBVTT\n\nx\n00:00:01.000 --> 00:00:02.000 position:25% line:10%\nUp\n",
       // A box centred at 25% is, by the placement model's thirds, placed by its left edge.
       "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000 position:23.28%,line-left align:left line:10%,start "
       "size:71.72%\nUp\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Write(c.name, c.input);
    const std::string extension = std::string(c.name).substr(std::string(c.name).rfind('.'));
    ASSERT_EQ(Tool("import " + input + " -o " + Path("doc.xml")).exit_code, 0);
    const ToolRun exported = Tool("export " + Path("doc.xml") + " -o " + Path("back" + extension));
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    EXPECT_EQ(ReadBytes(dir_ / ("back" + extension)), c.exported);
  }
}

TEST_F(SubtitleTool, Utf16InputAndTheRoundTripCheck) {
  std::string utf16 = "\xFF\xFE";
  // Widens ASCII to UTF-16LE by adding a zero high byte, so '1' becomes 31 00. This holds only for
  // characters below U+0080. The comma keeps both appends in the loop body.
  for (char c : std::string("1\n00:00:01,000 --> 00:00:02,000\nHi\n")) utf16 += c, utf16 += '\0';
  const ToolRun run = Tool("round-trip " + Write("wide.srt", utf16));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("unchanged"), std::string::npos);
}

TEST_F(SubtitleTool, InfoAsJson) {
  // The first and last in time, not in the file.
  Write("in.srt",
        "1\n00:00:01,000 --> 00:00:02,500\nShort\n\n2\n00:00:03,000 --> 00:00:09,000\nThe longest \"one\"\n\n"
        "3\n00:00:00,500 --> 00:00:00,800\nEarly\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml") + " --shadow on --face-alpha 200").exit_code, 0);
  const ToolRun info = Tool("info --json " + Path("doc.xml"));
  ASSERT_EQ(info.exit_code, 0) << info.output;
  for (const char* field :
       {"\"count\":3", "\"first_start\":500", "\"last_end\":9000", "\"longest_text\":\"The longest \\\"one\\\"\"",
        "\"shadow\":{\"enable\":true", "\"face\":{\"enable\":true,\"color\":16777215,\"alpha\":200}"}) {
    EXPECT_NE(info.output.find(field), std::string::npos) << field << " in " << info.output;
  }
}

TEST_F(SubtitleTool, RenderWritesPicturesOfTheCanvasWithTheTextWhereThePositionSays) {
  Write("in.srt", "1\n00:00:01,000 --> 00:00:02,500\nTop left\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml") + " --align left --position 0.1,0.1").exit_code,
            0);
  // The single quotes keep a shell from taking # as the start of a comment. Pictures go into a
  // directory, one file per entry counted from 0000, while the sheet is a file of its own.
  const ToolRun run = Tool("render " + Path("doc.xml") + " -o " + Path("pictures") +
                           " --canvas 640x480 --colors "
                           "'#FFFFFF,#000000,#FF0000' --sheet " +
                           Path("sheet.png"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  png_image image{};
  // libpng's simplified API refuses an image whose version is not set, so this must come before
  // the read begins. The rest of the structure has to be zero, hence the braces above.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, Path("pictures/entry-0000.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // Must be set between the two read calls: the first fills in the file's own format, and
  // PNG_IMAGE_SIZE below depends on the chosen one. RGBA at 640x480 needs 1228800 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  // Start at the far edges so that each bright pixel can only lower them. If nothing was drawn
  // they stay 640 and 480, and the checks below fail.
  int left = 640, top = 480;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Looks at the red byte only, which is high in white and red and zero in black. For x 64 and
      // y 48 the index is (48 * 640 + 64) * 4 = 123136.
      if (pixels[(y * 640 + x) * 4] > 128) left = std::min(left, x), top = std::min(top, y);  // red or white
    }
  }
  // Text is measured by its visible pixels, so font shapes shift the result a little: 58 to 70
  // passes here, and 36 to 60 for the top.
  EXPECT_NEAR(left, 64, 6);  // 0.1 of the width
  EXPECT_NEAR(top, 48, 12);  // the top of the text block at 0.1 of the height
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sheet.png"));
}

// The rows a picture draws in: the first and last that differ from its top-left pixel.
std::pair<int, int> DrawnRows(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {-1, -1};
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  int top = -1, bottom = -1;
  for (int y = 0; y < static_cast<int>(image.height); ++y) {
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      if (std::memcmp(&pixels[(static_cast<std::size_t>(y) * image.width + x) * 4], pixels.data(), 4) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return {top, bottom};
}

// The boxes of a picture's ink (alpha from 128) and of its face (bright ink).
struct InkBoxes {
  int ink[4] = {1 << 20, 1 << 20, -1, -1}, face[4] = {1 << 20, 1 << 20, -1, -1};  // left, top, right, bottom
};

InkBoxes InkOf(const std::string& path) {
  InkBoxes boxes;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return boxes;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  const auto grow = [](int* box, int x, int y) {
    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
    box[3] = std::max(box[3], y);
  };
  for (int y = 0; y < static_cast<int>(image.height); ++y) {
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      const unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      if (pixel[3] < 128) continue;
      grow(boxes.ink, x, y);
      if (pixel[0] > 128) grow(boxes.face, x, y);
    }
  }
  return boxes;
}

// The ASS export for a frame, as ffmpeg's libass draws it on that frame, and
// the tool's own render of the cue on that canvas: the text in the same place
// and size, with an outline as wide on every side.
TEST_F(SubtitleTool, LibassDrawsTheAssExportAsTheToolRendersIt) {
  if (RunCommand("ffmpeg -hide_banner -filters 2>/dev/null | grep -q ' ass '").exit_code != 0) {
    GTEST_SKIP() << "ffmpeg without its ass filter";
  }
  Write("in.srt", "1\n00:00:01,000 --> 00:00:04,000\nNumber was then come\nwhich if or what tomorrow.\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml")).exit_code, 0);
  for (const char* canvas : {"720x576", "1920x1080"}) {
    SCOPED_TRACE(canvas);
    const std::string name = canvas;
    const ToolRun render = Tool("render " + Path("doc.xml") + " -o " + Path("r" + name) + " --canvas " + name +
                                " --colors '#FFFFFF,#00000000,#000000'");
    ASSERT_EQ(render.exit_code, 0) << render.output;
    const ToolRun exported = Tool("export " + Path("doc.xml") + " -o " + Path(name + ".ass") + " --canvas " + name);
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    const CommandRun drawn = RunCommand("ffmpeg -v error -nostdin -y -f lavfi -i 'color=c=black@0:s=" + name +
                                        ":d=1,format=rgba' -vf 'setpts=PTS+2/TB,ass=" + Path(name + ".ass") +
                                        ":alpha=1' -frames:v 1 '" + Path(name + ".png") + "' 2>&1");
    ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
    const InkBoxes engine = InkOf(Path("r" + name + "/entry-0000.png")), libass = InkOf(Path(name + ".png"));
    ASSERT_GE(engine.face[2], 0);
    ASSERT_GE(libass.face[2], 0);
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(side);
      EXPECT_NEAR(libass.face[side], engine.face[side], 3);
      const int engine_outline = std::abs(engine.face[side] - engine.ink[side]);
      EXPECT_NEAR(std::abs(libass.face[side] - libass.ink[side]), engine_outline, 1);
    }
  }
}

// With the tool's defaults a cue sits bottom centre inside the safe area, its
// last line at the same height for one, two or three lines; one that starts
// while another shows at its place is drawn above it, for all its time.
TEST_F(SubtitleTool, RenderedCuesSitInTheSafeAreaAndStack) {
  Write("in.srt",
        "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nOne\nTwo\n\n"
        "3\n00:00:05,000 --> 00:00:06,000\nOne\nTwo\nThree\n\n4\n00:00:07,000 --> 00:00:09,000\nFirst\n\n"
        "5\n00:00:08,000 --> 00:00:10,000\nSecond\n\n6\n00:00:09,500 --> 00:00:11,000\nThird\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml")).exit_code, 0);
  const ToolRun run = Tool("render " + Path("doc.xml") + " -o " + Path("pictures") +
                           " --canvas 720x576 --colors "
                           "'#FFFFFF,#102030,#000000'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::pair<int, int>> rows;
  for (int i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pictures/entry-%04d.png", i);
    rows.push_back(DrawnRows(Path(name)));
    EXPECT_GE(rows.back().first, 576 / 20) << i;
    EXPECT_LE(rows.back().second, 576 - 576 / 20) << i;
  }
  EXPECT_NEAR(rows[0].second, 576 * 9 / 10, 10);
  EXPECT_EQ(rows[1].second, rows[0].second);
  EXPECT_EQ(rows[2].second, rows[0].second);
  EXPECT_EQ(rows[3].second, rows[0].second);
  EXPECT_LT(rows[4].second, rows[3].first);  // above the first
  // The third starts when the first has gone and only the second shows: it goes below the second, in the free place.
  EXPECT_EQ(rows[5].second, rows[0].second);
  const int one_line = rows[0].second - rows[0].first + 1;
  EXPECT_GE(one_line, 576 * 4 / 100);
  EXPECT_LE(one_line, 576 * 75 / 1000);
}

TEST_F(SubtitleTool, FontsReportsFacesAndFailsOnUncoveredCharacters) {
  // The three escaped bytes are the CJK character U+5B57, which Liberation Sans does not have, so
  // a second face must be reported as the fallback.
  Write("in.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello \xE5\xAD\x97\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml")).exit_code, 0);
  const ToolRun covered = Tool("fonts " + Path("doc.xml"));
  EXPECT_EQ(covered.exit_code, 0) << covered.output;
  EXPECT_NE(covered.output.find("Liberation Sans"), std::string::npos);
  EXPECT_NE(covered.output.find("(fallback)"), std::string::npos);
  // A valid code point for private use, so import accepts it and only the fonts command fails, for
  // want of a glyph.
  Write("odd.srt", "1\n00:00:01,000 --> 00:00:02,500\nA \xF4\x8F\xBF\xBD\n");  // U+10FFFD
  ASSERT_EQ(Tool("import " + Path("odd.srt") + " -o " + Path("odd.xml")).exit_code, 0);
  const ToolRun uncovered = Tool("fonts " + Path("odd.xml"));
  EXPECT_EQ(uncovered.exit_code, 1);
  EXPECT_NE(uncovered.output.find("U+10FFFD"), std::string::npos) << uncovered.output;
}

TEST_F(SubtitleTool, ErrorsNameTheFileAndLineWithTheirExitCodes) {
  struct Case {
    const char* what;
    std::string arguments;
    int exit_code;
    std::string message;
  };
  const std::string bad_time = Write("bad.srt", "1\n00:00:01,000 --> 00:00:02\nOne\n");
  const std::string one_bad =
      Write("one-bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:0x,000 --> 00:00:04,000\nTwo\n");
  const Case cases[] = {
      {"missing file", "import " + Path("nowhere.srt") + " -o " + Path("x.xml"), 1, "nowhere.srt: cannot be read"},
      {"no readable cue", "import " + bad_time + " -o " + Path("x.xml"), 1,
       "bad.srt:2: malformed time '00:00:01,000 --> 00:00:02'; skipped\norvel-subtitle: " + bad_time +
           ": no readable cue (1 malformed ones skipped)"},
      {"strict refuses at the first problem", "import --strict " + one_bad + " -o " + Path("x.xml"), 1,
       "orvel-subtitle: " + one_bad + ":6: malformed time"},
      {"an encoding iconv does not know", "import --encoding NOPE " + one_bad + " -o " + Path("x.xml"), 2,
       "--encoding NOPE"},
      {"bad option", "import " + bad_time + " --no-such-option", 2, "unknown option --no-such-option"},
      {"bad value", "import " + bad_time + " -o x.xml --align middle", 2, "--align"},
      {"no command", "", 2, "usage:"},
      {"unknown command", "frobnicate", 2, "unknown command"},
      {"not a document", "info " + Path("one-bad.srt.xml"), 1, "cannot be read"},
      {"not a document", "info " + Write("junk.xml", "<x/>"), 1, "junk.xml: not a subtitle document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  EXPECT_EQ(Tool("--help").exit_code, 0);
  const ToolRun version = Tool("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("orvel-subtitle ", 0), 0u) << version.output;
}

TEST_F(SubtitleTool, ImportSkipsMalformedCuesAndSaysHowMany) {
  const std::string input = Write("mixed.srt",
                                  "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:0x,000 --> 00:00:04,000\nBad\n\n"
                                  "3\n00:00:05,000 --> 00:00:06,000\nThree\n");
  const ToolRun import = Tool("import " + input + " -o " + Path("doc.xml"));
  // One malformed cue does not fail the import as long as another can be read; a file with none
  // exits with 1.
  EXPECT_EQ(import.exit_code, 0) << import.output;
  EXPECT_NE(import.output.find("mixed.srt:6: malformed time '00:00:0x,000 --> 00:00:04,000'; skipped"),
            std::string::npos)
      << import.output;
  EXPECT_NE(import.output.find("doc.xml: 2 entries, 1 malformed cues skipped"), std::string::npos) << import.output;
  // Runs info on the subtitle file itself, not on doc.xml. The "file" object with the encoding and
  // the skipped count describes that reading.
  const ToolRun info = Tool("info --json " + input);
  EXPECT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("\"count\":2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("\"file\":{\"encoding\":\"UTF-8\",\"skipped\":1}"), std::string::npos) << info.output;
}

TEST_F(SubtitleTool, WhatImportDropsOrPlacesSurvivesTheRoundTrip) {
  struct Case {
    const char* what;
    const char* name;
    std::string input;
    std::string warning;   // printed by the round trip, or empty
    std::string exported;  // as export writes the imported document in the same format
  };
  const Case cases[] = {
      {"a NUL and a control character", "nul.srt", std::string("1\n00:00:01,000 --> 00:00:02,000\nA\0B\x01\n", 37),
       "nul.srt: line 3: 1 characters a subtitle document cannot hold",
       "1\n00:00:01,000 --> 00:00:02,000\nA\xEF\xBF\xBD"
       "B\n"},
      {"a top placement", "top.srt", "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Up here\n", "",
       "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Up here\n"},
      {"a legacy encoding", "latin1.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nVoil\xE0 le caf\xE9 cr\xE8me, tr\xE8s bien.\n",
       "latin1.srt: not UTF-8; read as WINDOWS-1252",
       "1\n00:00:01,000 --> 00:00:02,000\nVoil\xC3\xA0 le caf\xC3\xA9 cr\xC3\xA8me, tr\xC3\xA8s bien.\n"},
      {"text with < in it", "less.srt", "1\n00:00:01,000 --> 00:00:02,000\n5 < 6 > 4\n", "",
       "1\n00:00:01,000 --> 00:00:02,000\n5 < 6 > 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Write(c.name, c.input);
    const ToolRun round_trip = Tool("round-trip " + input);
    EXPECT_EQ(round_trip.exit_code, 0) << round_trip.output;
    if (!c.warning.empty()) {
      EXPECT_NE(round_trip.output.find(c.warning), std::string::npos) << round_trip.output;
    }
    ASSERT_EQ(Tool("import " + input + " -o " + Path("doc.xml")).exit_code, 0);
    ASSERT_EQ(Tool("export " + Path("doc.xml") + " -o " + Path("back.srt")).exit_code, 0);
    EXPECT_EQ(ReadBytes(dir_ / "back.srt"), c.exported);
  }
}

TEST_F(SubtitleTool, AssImportTakesTheScriptStyleAndOptionsOverrideIt) {
  // ASS colours are written as alpha, blue, green, red, so &H000000FF is opaque red. Outline 0
  // means no border although an outline colour is given, and Alignment 8 is top centre.
  const std::string input = Write(
      "in.ass",
      "[Script Info]\nPlayResX: 640\nPlayResY: 480\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BackColour, Bold, Outline, Shadow, Alignment\n"
      "Style: Default,Liberation Serif,48,&H000000FF,&H00FF0000,&H00000000,-1,0,0,8\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,Hi\n");
  ASSERT_EQ(Tool("import " + input + " -o " + Path("doc.xml") + " --face-alpha 128").exit_code, 0);
  const ToolRun info = Tool("info --json " + Path("doc.xml"));
  // Red sits in the low byte, hence colour 255 from the script, while the alpha of 128 comes from
  // the option and replaces the script's.
  EXPECT_NE(info.output.find("\"face\":{\"enable\":true,\"color\":255,\"alpha\":128}"), std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("\"border\":{\"enable\":false"), std::string::npos) << info.output;
  ASSERT_EQ(Tool("export " + Path("doc.xml") + " -o " + Path("back.srt")).exit_code, 0);
  // The dialogue text carries no placement code; {\an8} comes from the style's alignment.
  EXPECT_EQ(ReadBytes(dir_ / "back.srt"), "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Hi\n");
}

TEST_F(SubtitleTool, ANamedEncodingIsUsed) {
  // "Привет" in KOI8-R, which detection would not pick for so short a text.
  const std::string input = Write("koi8.srt", "1\n00:00:01,000 --> 00:00:02,000\n\xF0\xD2\xC9\xD7\xC5\xD4\n");
  ASSERT_EQ(Tool("import --encoding KOI8-R " + input + " -o " + Path("doc.xml")).exit_code, 0);
  ASSERT_EQ(Tool("export " + Path("doc.xml") + " -o " + Path("back.srt")).exit_code, 0);
  // The six KOI8-R bytes come back as twelve bytes of UTF-8. The encoding is named only on import,
  // and export writes UTF-8.
  EXPECT_EQ(ReadBytes(dir_ / "back.srt"),
            "1\n00:00:01,000 --> 00:00:02,000\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n");
}

TEST_F(SubtitleTool, MicroDvdSubViewerSbvSamiAndTtmlImportAndExport) {
  struct Case {
    const char* what;
    const char* name;
    std::string input;
    std::string options;
    std::string info;  // what info says of the imported document's entries
  };
  const Case cases[] = {
      {"MicroDVD at the file's rate", "rate.sub", "{1}{1}25\n{25}{50}One|two\n", "", "entries 1, from 1000 to 2000 ms"},
      {"MicroDVD at --fps", "fps.sub", "{1}{1}25\n{50}{100}One\n", "--fps 50", "entries 1, from 1000 to 2000 ms"},
      {"SubViewer in a .sub", "viewer.sub",
       "[INFORMATION]\n[END INFORMATION]\n[SUBTITLE]\n00:00:01.00,00:00:02.00\nA\n", "",
       "entries 1, from 1000 to 2000 ms"},
      {"SBV", "cues.sbv", "0:00:01.000,0:00:02.000\nA\n\n0:00:03.000,0:00:04.520\nB\n", "",
       "entries 2, from 1000 to 4520 ms"},
      {"SAMI in Windows-1252", "legacy.smi", "<SAMI><BODY><SYNC Start=1000><P>caf\xE9<SYNC Start=2000><P>&nbsp;", "",
       "longest caf\xC3\xA9"},
      {"TTML", "cues.ttml",
       "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"1s\" end=\"2s\">A</p></div></body></tt>", "",
       "entries 1, from 1000 to 2000 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun imported = Tool("import " + Write(c.name, c.input) + " -o " + Path("doc.xml") + " " + c.options);
    ASSERT_EQ(imported.exit_code, 0) << imported.output;
    EXPECT_NE(Tool("info " + Path("doc.xml")).output.find(c.info), std::string::npos);
    for (const std::string extension : {".sub", ".sbv", ".smi", ".ttml", ".dfxp"}) {
      // MicroDVD's frames at 23.976 would not keep whole milliseconds.
      const std::string rate = extension == ".sub" ? " --fps 25" : "";
      const ToolRun exported = Tool("export " + Path("doc.xml") + " -o " + Path("back" + extension) + rate);
      EXPECT_EQ(exported.exit_code, 0) << exported.output;
      EXPECT_NE(Tool("info " + Path("back" + extension) + rate).output.find(c.info), std::string::npos) << extension;
    }
  }
  const ToolRun subviewer = Tool("export " + Path("doc.xml") + " --to subviewer -o " + Path("out.txt"));
  EXPECT_EQ(subviewer.exit_code, 0) << subviewer.output;
  EXPECT_EQ(ReadBytes(dir_ / "out.txt").substr(0, 14), "[INFORMATION]\n");
}

TEST_F(SubtitleTool, TheNewReadersRefuseAndReportAsTheOthersDo) {
  const std::string sub = Write("bad.sub", "{1}{1}25\n{25}{50}Good\nnot a line\n");
  const ToolRun strict = Tool("import " + sub + " -o " + Path("doc.xml") + " --strict");
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_NE(strict.output.find(sub + ":3: not a MicroDVD line"), std::string::npos) << strict.output;
  const ToolRun forgiving = Tool("import " + sub + " -o " + Path("doc.xml"));
  EXPECT_EQ(forgiving.exit_code, 0);
  EXPECT_NE(forgiving.output.find("1 entries, 1 malformed cues skipped"), std::string::npos) << forgiving.output;
  const ToolRun bad_rate = Tool("import " + sub + " -o " + Path("doc.xml") + " --fps fast");
  EXPECT_EQ(bad_rate.exit_code, 2);
  EXPECT_NE(bad_rate.output.find("--fps fast: not a frame rate"), std::string::npos) << bad_rate.output;
  const ToolRun broken = Tool("import " + Write("broken.ttml", "<tt>\n<body>\n</tt>") + " -o " + Path("doc.xml"));
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.output.find("broken.ttml:3: not well-formed XML"), std::string::npos) << broken.output;
}

TEST_F(SubtitleTool, ConvertKeepsWhatTheTargetHoldsAndReportsTheRestOncePerKind) {
  const std::string srt =
      Write("in.srt",
            "1\n00:00:01,000 --> 00:00:02,000\n<i>Off screen</i>\n\n"
            "2\n00:00:03,000 --> 00:00:04,000\n{\\an8}<b>Sign</b> <font color=\"#00ff00\">green</font>\n\n"
            "3\n00:00:05,000 --> 00:00:06,000\n<i>Song</i> <s>struck</s>\n");
  const ToolRun vtt = Tool("convert " + srt + " " + Path("out.vtt"));
  EXPECT_EQ(vtt.exit_code, 0) << vtt.output;
  EXPECT_EQ(ReadBytes(dir_ / "out.vtt"),
            "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000 line:90%,end size:90%\n<i>Off screen</i>\n\n"
            "2\n00:00:03.000 --> 00:00:04.000 line:10%,start size:90%\n<b>Sign</b> <c.lime>green</c>\n\n"
            "3\n00:00:05.000 --> 00:00:06.000 line:90%,end size:90%\n<i>Song</i> struck\n");
  EXPECT_NE(vtt.output.find(srt + ":10: strike-through (<s>) and {\\...} blocks dropped from 1 cue"), std::string::npos)
      << vtt.output;
  EXPECT_EQ(vtt.output.find("markup such as"), std::string::npos) << vtt.output;

  const ToolRun sbv = Tool("convert " + srt + " " + Path("out.txt") + " --to sbv");
  EXPECT_EQ(sbv.exit_code, 0) << sbv.output;
  for (const char* loss : {": italic dropped from 2 cues (sbv cannot hold it)", ": bold dropped from 1 cue",
                           ": colour dropped from 1 cue", ": placement dropped from 1 cue"}) {
    EXPECT_NE(sbv.output.find(Path("out.txt") + loss), std::string::npos) << loss << "\n" << sbv.output;
  }
  EXPECT_EQ(ReadBytes(dir_ / "out.txt").substr(0, 35), "0:00:01.000,0:00:02.000\nOff screen\n");

  const ToolRun sub = Tool("convert " + srt + " " + Path("out.sub"));
  EXPECT_NE(sub.output.find(Path("out.sub") +
                            ": styles that change within a line (a line keeps its first) dropped from 2 cues"),
            std::string::npos)
      << sub.output;
  EXPECT_EQ(sub.output.find("italic dropped"), std::string::npos) << sub.output;

  // import still keeps plain text and says what it dropped.
  const ToolRun imported = Tool("import " + srt + " -o " + Path("doc.xml"));
  EXPECT_NE(imported.output.find("markup such as <i> dropped from 3 cues"), std::string::npos) << imported.output;

  EXPECT_EQ(Tool("convert " + srt).exit_code, 2);
  EXPECT_EQ(Tool("convert " + srt + " " + Path("out.unknown")).exit_code, 2);
  const ToolRun no_signature =
      Tool("convert " + Write("cues.vtt", "00:01.000 --> 00:02.000\nA\n") + " " + Path("o.srt"));
  EXPECT_EQ(no_signature.exit_code, 1);
  EXPECT_NE(no_signature.output.find("--from srt reads cues without it"), std::string::npos) << no_signature.output;
  EXPECT_EQ(Tool("convert " + Path("cues.vtt") + " " + Path("o.srt") + " --from srt").exit_code, 0);
}

// Convert gives the file the style import would give its document: for an
// SRT, the tool's white with a black outline of a conventional size, not the
// library's defaults (black text of a tenth of the height).
TEST_F(SubtitleTool, ConvertWritesWhatImportAndExportWrite) {
  Write("in.srt", "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\n{\\an8}Two\nlines\n");
  ASSERT_EQ(Tool("import " + Path("in.srt") + " -o " + Path("doc.xml")).exit_code, 0);
  for (const char* extension : {".ass", ".vtt", ".ttml"}) {
    SCOPED_TRACE(extension);
    const ToolRun converted = Tool("convert " + Path("in.srt") + " " + Path(std::string("c") + extension));
    ASSERT_EQ(converted.exit_code, 0) << converted.output;
    ASSERT_EQ(Tool("export " + Path("doc.xml") + " -o " + Path(std::string("e") + extension)).exit_code, 0);
    const std::string convert = ReadBytes(dir_ / (std::string("c") + extension));
    const std::string exported = ReadBytes(dir_ / (std::string("e") + extension));
    if (std::string(extension) != ".ttml") {
      EXPECT_EQ(convert, exported);
    } else {  // the same style; the regions are drawn by row and column or round the document's point
      const std::size_t style = exported.find("<style xml:id=\"s1\"");
      ASSERT_NE(style, std::string::npos) << exported;
      EXPECT_NE(convert.find(exported.substr(style, exported.find('\n', style) - style)), std::string::npos) << convert;
    }
  }
  EXPECT_NE(ReadBytes(dir_ / "c.ass").find("\nStyle: Default,Arial,55.301,&H00FFFFFF,"), std::string::npos);
}

// A script's line in a style of its own: kept by name where the target has
// styles, as inline styles where it has those, and the rest reported.
TEST_F(SubtitleTool, ConvertKeepsTheStylesOfAScriptsLines) {
  const std::string ass = Write(
      "in.ass",
      "[Script Info]\nPlayResX: 320\nPlayResY: 240\n"
      "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Underline, Outline, Alignment\n"
      "Style: Default,DejaVu Sans,20,&H00FFFFFF,0,0,0,2,2\nStyle: Sign,DejaVu Serif,24,&H0000FFFF,-1,-1,-1,2,2\n"
      "Style: Loud,DejaVu Sans,20,&H00FFFFFF,-1,0,0,2,2\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Plain\nDialogue: 0,0:00:03.00,0:00:04.00,Sign,A {\\c&HFF0000&}sign\n"
      "Dialogue: 0,0:00:05.00,0:00:06.00,Loud,Loud\nDialogue: 0,0:00:07.00,0:00:08.00,Default,Plain\n");
  const ToolRun to_ass = Tool("convert " + ass + " " + Path("out.ass") + " --canvas 320x240");
  EXPECT_EQ(to_ass.exit_code, 0) << to_ass.output;
  const std::string script = ReadBytes(dir_ / "out.ass");
  EXPECT_NE(script.find("\nStyle: Sign,DejaVu Serif,24,&H0000FFFF,&H0000FFFF,&H00000000,&H00000000,-1,-1,-1,"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("\nStyle: Loud,DejaVu Sans,20,"), std::string::npos) << script;
  EXPECT_NE(script.find(",Sign,,0,0,0,,{\\an2\\pos(160,230)}A {\\c&HFF0000&}sign{\\c}\n"), std::string::npos) << script;
  EXPECT_NE(script.find(",Loud,,0,0,0,,{\\an2\\pos(160,230)}Loud\n"), std::string::npos) << script;
  EXPECT_EQ(to_ass.output.find("dropped"), std::string::npos) << to_ass.output;

  const struct {
    const char* file;
    const char* sign;  // the Sign line as written
    const char* loud;
    std::vector<const char*> losses;
  } cases[] = {
      {"out.srt",
       "<i><b><u><font color=\"#FFFF00\">A </font><font color=\"#0000FF\">sign</font></u></b></i>",
       "<b>Loud</b>",
       {": fonts of other styles dropped from 1 cue (srt cannot hold it)",
        ": font sizes of other styles dropped from 1 cue (srt cannot hold it)"}},
      {"out.sbv",
       "A sign",
       "Loud",
       {": fonts of other styles dropped from 1 cue", ": italic dropped from 1 cue", ": bold dropped from 2 cues",
        ": colour dropped from 1 cue"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun run = Tool("convert " + ass + " " + Path(c.file));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string written = ReadBytes(dir_ / c.file);
    EXPECT_NE(written.find(std::string("\n") + c.sign + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find(std::string("\n") + c.loud + "\n"), std::string::npos) << written;
    for (const char* loss : c.losses)
      EXPECT_NE(run.output.find(Path(c.file) + loss), std::string::npos) << loss << "\n" << run.output;
    EXPECT_EQ(run.output.find("outlines and shadows"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace orvel::testing
