// Rules every text writer shares: what no format writes, and cue order.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

TEST(TextFormats, EntriesAStrictReaderRefusesAreLeftOutWithOneNote) {
  tool::Cues cues = {
      {1, 1000, 2000, u"kept", {}},      {2, 3000, 4000, u"", {}},      {3, 5000, 5000, u"same time", {}},
      {4, 6000, 5500, u"backwards", {}}, {5, 7000, 8000, u" \n\t", {}}, {6, 9000, 9500, u"kept too", {}},
  };
  EXPECT_EQ(tool::LeaveOutUnwritable(cues),
            "2 entries without text (entry 1, 4), 2 entries ending at or before the start (entry 2, 3) left out: a "
            "strict reader refuses them");
  EXPECT_EQ(Describe(cues), "1 1000-2000 kept|6 9000-9500 kept too");
  EXPECT_EQ(tool::LeaveOutUnwritable(cues), "");
}

TEST(TextFormats, WebVttCuesGoInStartOrder) {
  const tool::Cues cues = {{1, 5000, 6000, u"late", {}}, {2, 1000, 2000, u"early", {}}, {3, 5000, 5500, u"tie", {}}};
  const std::string written = tool::WriteWebVtt(cues, SubtitleStyle{});
  EXPECT_EQ(ReadWith(tool::ReadWebVtt, "out.vtt", written).cues,
            "2 1000-2000 early @(-,0.90)|1 5000-6000 late @(-,0.90)|3 5000-5500 tie @(-,0.90)");
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

// The box a WebVTT renderer lays the cue in, by the standard's rules for a
// cue's position, position alignment and text alignment: its left edge and
// width in percent of the video's width.
std::pair<double, double> WebVttBox(const std::string& settings) {
  double position = -1;
  std::string position_align = "auto", align = "center";
  std::stringstream in(settings);
  for (std::string setting; in >> setting;) {
    const std::size_t colon = setting.find(':');
    const std::string name = setting.substr(0, colon), value = setting.substr(colon + 1);
    if (name == "position") {
      position = std::stod(value.substr(0, value.find('%')));
      if (value.find(',') != std::string::npos) position_align = value.substr(value.find(',') + 1);
    }
    if (name == "align") align = value;
  }
  if (position_align == "auto")
    position_align = align == "left" ? "line-left" : align == "right" ? "line-right" : "center";
  if (position < 0) position = align == "left" ? 0 : align == "right" ? 100 : 50;
  const double size = position_align == "line-left"    ? 100 - position
                      : position_align == "line-right" ? position
                                                       : 2 * std::min(position, 100 - position);
  const double left = position_align == "line-left"    ? position
                      : position_align == "line-right" ? position - size
                                                       : position - size / 2;
  return {left, size};
}

// Every place a subtitle file names: read, written back in each text format
// and read again to the same row, column and point; WebVTT's box, by the
// standard's rules, reaches from the placed edge and aligns the text to it.
TEST(TextFormats, PlacesReadWrittenAndReadBack) {
  SubtitleStyle style;
  style.font_height = 11;
  for (int numpad = 1; numpad <= 9; ++numpad) {
    SCOPED_TRACE(numpad);
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n{\\an" + std::to_string(numpad) + "}Placed text\n";
    tool::ReadReport report("in.srt", false);
    const tool::Cues read = tool::ReadSrt(srt, report).cues;
    ASSERT_EQ(read.size(), 1u);
    const auto [x, y] = tool::DocumentPosition(read[0], style.font_height);
    // As a document holds it: each place in its own third of the canvas.
    tool::Cues stored = {{1, 1000, 2000, read[0].text, tool::PlacementOfPosition(x, y)}};
    EXPECT_EQ(tool::NumpadOf(stored[0].placement.row, stored[0].placement.column), numpad);
    struct Format {
      const char* name;
      tool::ReadResult (*read)(std::string_view, tool::ReadReport&);
      std::string (*write)(const tool::Cues&, const SubtitleStyle&);
    };
    for (const Format& f :
         {Format{"srt", tool::ReadSrt, tool::WriteSrt}, Format{"vtt", tool::ReadWebVtt, tool::WriteWebVtt},
          Format{"ass", tool::ReadAss, tool::WriteAss}}) {
      SCOPED_TRACE(f.name);
      const std::string written = f.write(stored, style);
      tool::ReadReport again_report(std::string("out.") + f.name, false);
      const tool::Cues again = f.read(written, again_report).cues;
      ASSERT_EQ(again.size(), 1u) << written;
      const auto [x2, y2] = tool::DocumentPosition(again[0], style.font_height);
      EXPECT_NEAR(x2, x, 0.005) << written;
      EXPECT_NEAR(y2, y, 0.005) << written;
      if (std::string(f.name) == "vtt") {
        const std::size_t arrow = written.find("-->");
        const std::string settings = written.substr(arrow, written.find('\n', arrow) - arrow);
        const auto [left, size] = WebVttBox(settings);
        EXPECT_GE(left, 0) << settings;
        EXPECT_LE(left + size, 100.001) << settings;
        const int column = (numpad - 1) % 3;
        if (column == 0) EXPECT_NEAR(left, 5, 0.01) << settings;          // from the safe area's left edge
        if (column == 2) EXPECT_NEAR(left + size, 95, 0.01) << settings;  // to its right edge
        if (column == 1) EXPECT_NEAR(left + size / 2, 50, 0.01) << settings;
        const std::string align = column == 0 ? "align:left" : column == 2 ? "align:right" : "";
        if (!align.empty()) EXPECT_NE(settings.find(align), std::string::npos) << settings;
        const int row = (numpad - 1) / 3;  // 0 bottom, 1 middle, 2 top
        EXPECT_NE(settings.find(row == 0 ? ",end" : row == 1 ? ",center" : ",start"), std::string::npos) << settings;
      }
    }
  }
}

// Points of their own (ASS \pos, WebVTT line and position) come back to the same place.
TEST(TextFormats, PointsReadWrittenAndReadBack) {
  SubtitleStyle style;
  style.font_height = 11;
  const std::string ass_head =
      "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
      "MarginV, Effect, Text\n";
  struct Input {
    const char* what;
    tool::ReadResult (*read)(std::string_view, tool::ReadReport&);
    std::string text;
  };
  const Input inputs[] = {
      {"ASS top left", tool::ReadAss,
       ass_head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an7\\pos(30,20)}Up left\n"},
      {"ASS \\an7 low in the middle", tool::ReadAss,
       ass_head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an7\\pos(100,100)}Placed\n"},
      {"ASS bottom right", tool::ReadAss,
       ass_head + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an3\\pos(350,270)}Low right\n"},
      {"WebVTT left edge", tool::ReadWebVtt, "WEBVTT\n\n00:01.000 --> 00:02.000 position:10%,line-left line:20%\nA\n"},
      {"WebVTT centred", tool::ReadWebVtt, "WEBVTT\n\n00:01.000 --> 00:02.000 line:50%,center\nA\n"},
      {"WebVTT right, by its end", tool::ReadWebVtt,
       "WEBVTT\n\n00:01.000 --> 00:02.000 position:80%,line-right line:85%,end align:right\nA\n"},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.what);
    tool::ReadReport report("in", false);
    const tool::Cues read = input.read(input.text, report).cues;
    ASSERT_EQ(read.size(), 1u);
    const auto [x, y] = tool::DocumentPosition(read[0], style.font_height);
    const tool::Cues stored = {{1, 1000, 2000, read[0].text, tool::PlacementOfPosition(x, y)}};
    for (const auto& [write, again_read] :
         {std::pair{&tool::WriteWebVtt, &tool::ReadWebVtt}, std::pair{&tool::WriteAss, &tool::ReadAss}}) {
      const std::string written = write(stored, style);
      tool::ReadReport again_report("out", false);
      const tool::Cues again = again_read(written, again_report).cues;
      ASSERT_EQ(again.size(), 1u) << written;
      const auto [x2, y2] = tool::DocumentPosition(again[0], style.font_height);
      EXPECT_NEAR(x2, x, 0.005) << written;
      EXPECT_NEAR(y2, y, 0.005) << written;
    }
  }
}

}  // namespace
}  // namespace orvel::testing
