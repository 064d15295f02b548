// TTML: timing in its three kinds, nesting, regions, text rules.
#include <gtest/gtest.h>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

Reading Read(const std::string& text) { return ReadWith(tool::ReadTtml, "in.ttml", text); }

std::string Document(const std::string& tt_attributes, const std::string& body, const std::string& head = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\" "
         "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" " +
         tt_attributes + ">\n<head>" + head + "</head>\n<body>\n<div>\n" + body + "\n</div>\n</body>\n</tt>\n";
}

TEST(TtmlFormat, ReadsEveryKindOfTime) {
  struct Case {
    const char* what;
    std::string tt;
    std::string body;
    std::string cues;
  };
  const Case cases[] = {
      {"clock time with a fraction", "", "<p begin=\"00:00:01.5\" end=\"00:00:02.250\">A</p>", "1 1500-2250 A"},
      {"clock time with frames at the default 30", "", "<p begin=\"00:00:01:15\" end=\"00:00:02:00\">A</p>",
       "1 1500-2000 A"},
      {"frames at 25", "ttp:frameRate=\"25\"", "<p begin=\"00:00:01:05\" end=\"50f\">A</p>", "1 1200-2000 A"},
      {"frames at 30000/1001", "ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"",
       "<p begin=\"30f\" end=\"60f\">A</p>", "1 1001-2002 A"},
      {"sub-frames", "ttp:frameRate=\"25\" ttp:subFrameRate=\"2\"", "<p begin=\"00:00:00:01.1\" end=\"1s\">A</p>",
       "1 60-1000 A"},
      {"ticks", "ttp:tickRate=\"10000000\"", "<p begin=\"10000000t\" end=\"25000000t\">A</p>", "1 1000-2500 A"},
      {"ticks by the frame rate when no tick rate", "ttp:frameRate=\"25\"", "<p begin=\"25t\" end=\"50t\">A</p>",
       "1 1000-2000 A"},
      {"offsets in h, m, s, ms", "", "<p begin=\"0.5m\" end=\"30500ms\">A</p><p begin=\"1h\" dur=\"2s\">B</p>",
       "1 30000-30500 A|2 3600000-3602000 B"},
      {"dur instead of end", "", "<p begin=\"1s\" dur=\"1.5s\">A</p>", "1 1000-2500 A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(Document(c.tt, c.body)).cues, c.cues);
  }
}

TEST(TtmlFormat, ReadsTextAndNestingAsProcessorsDo) {
  struct Case {
    const char* what;
    std::string body;
    std::string cues;
  };
  const Case cases[] = {
      {"times relative to a timed div", "</div><div begin=\"10s\"><p begin=\"1s\" end=\"2s\">A</p>", "1 11000-12000 A"},
      {"a paragraph without an end lasts to the next, or its parent's end",
       "<p begin=\"1s\">A</p><p begin=\"3s\" end=\"4s\">B</p></div><div end=\"9s\"><p begin=\"5s\">C</p>",
       "1 1000-3000 A|2 3000-4000 B|3 5000-9000 C"},
      {"cues in time order", "<p begin=\"5s\" end=\"6s\">Late</p><p begin=\"1s\" end=\"2s\">Early</p>",
       "1 1000-2000 Early|2 5000-6000 Late"},
      {"spans, br, whitespace collapsed",
       "<p begin=\"1s\" end=\"2s\">\n  One <span>two</span>\n  <br/>\n  three   four\n</p>",
       "1 1000-2000 One two\nthree four"},
      {"xml:space preserve keeps spaces and line feeds",
       "<p begin=\"1s\" end=\"2s\" xml:space=\"preserve\">a  b\nc</p>", "1 1000-2000 a  b\nc"},
      {"references and CDATA", "<p begin=\"1s\" end=\"2s\">&lt;&amp;&#233;<![CDATA[<x>]]></p>",
       "1 1000-2000 <&\xC3\xA9<x>"},
      {"metadata left out", "<p begin=\"1s\" end=\"2s\"><metadata>note</metadata>A</p>", "1 1000-2000 A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(Document("", c.body)).cues, c.cues);
  }
}

TEST(TtmlFormat, OldDfxpNamespacesRead) {
  const std::string dfxp =
      "<tt xmlns=\"http://www.w3.org/2006/10/ttaf1\" xmlns:tts=\"http://www.w3.org/2006/10/ttaf1#styling\">"
      "<head><layout><region xml:id=\"top\" tts:origin=\"10% 10%\" tts:extent=\"80% 80%\" "
      "tts:displayAlign=\"before\" tts:textAlign=\"center\"/></layout></head>"
      "<body><div><p begin=\"1.0s\" end=\"2.0s\" region=\"top\">Up</p></div></body></tt>";
  EXPECT_EQ(Read(dfxp).cues, "1 1000-2000 Up @8");
}

TEST(TtmlFormat, RegionsPlaceCues) {
  const std::string head =
      "<styling><style xml:id=\"centre\" tts:textAlign=\"center\"/></styling><layout>"
      "<region xml:id=\"low\" tts:origin=\"10% 10%\" tts:extent=\"80% 80%\" tts:displayAlign=\"after\"/>"
      "<region xml:id=\"mid\" style=\"centre\" tts:origin=\"0% 25%\" tts:extent=\"50% 50%\" "
      "tts:displayAlign=\"center\"/>"
      "<region xml:id=\"px\" tts:origin=\"192px 108px\" tts:extent=\"960px 540px\"/>"
      "<region xml:id=\"cells\" tts:origin=\"16c 3c\" tts:extent=\"16c 12c\" tts:displayAlign=\"after\"/></layout>";
  const std::string body =
      "<p begin=\"1s\" end=\"2s\" region=\"low\" tts:textAlign=\"right\">A</p>"
      "<p begin=\"2s\" end=\"3s\" region=\"mid\">B</p>"
      "<p begin=\"3s\" end=\"4s\" region=\"px\">C</p>"
      "<p begin=\"4s\" end=\"5s\" region=\"cells\" tts:textAlign=\"end\">D</p>"
      "<p begin=\"5s\" end=\"6s\" region=\"nowhere\">E</p>";
  EXPECT_EQ(Read(Document("tts:extent=\"1920px 1080px\"", body, head)).cues,
            "1 1000-2000 A @3|2 2000-3000 B @5 @(0.25,0.50)|3 3000-4000 C @7 @(0.10,0.10)|"
            "4 4000-5000 D @3 @(1.00,1.00)|5 5000-6000 E");
}

TEST(TtmlFormat, SkipsWhatItCannotReadWithTheLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string cues;
    std::string warning;
  };
  const Case cases[] = {
      {"a malformed time", Document("", "<p begin=\"1s\" end=\"2s\">A</p>\n<p begin=\"soon\" end=\"2s\">B</p>"),
       "1 1000-2000 A", "in.ttml:7: malformed time begin=\"soon\"; skipped"},
      {"the end before the begin", Document("", "<p begin=\"1s\" end=\"2s\">A</p>\n<p begin=\"3s\" end=\"2s\">B</p>"),
       "1 1000-2000 A", "in.ttml:7: impossible times"},
      {"not well-formed", "<tt><body><p begin=\"1s\">A</body></tt>", "", "in.ttml:1: not well-formed XML"},
      {"another root", "<?xml version=\"1.0\"?>\n<html/>", "", "in.ttml:2: not a TTML file"},
      {"styling dropped", Document("", "<p begin=\"1s\" end=\"2s\"><span tts:fontStyle=\"italic\">A</span></p>"),
       "1 1000-2000 A", "in.ttml:6: styling such as tts:fontStyle dropped from 1 cue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = Read(c.text);
    EXPECT_EQ(reading.cues, c.cues);
    ASSERT_FALSE(reading.warnings.empty());
    EXPECT_EQ(reading.warnings[0].substr(0, c.warning.size()), c.warning);
  }
}

TEST(TtmlFormat, ExpandsNoEntityFromOutsideAndRefusesEntityBombs) {
  const auto with_doctype = [](const std::string& declarations, const std::string& text) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE tt [" + declarations + "]>\n<tt xmlns=\"http://www.w3.org/ns/ttml\">" +
           "<body><div><p begin=\"1s\" end=\"2s\">" + text + "</p></div></body></tt>";
  };
  EXPECT_EQ(Read(with_doctype("<!ENTITY x SYSTEM \"file:///etc/passwd\">", "[&x;]")).cues, "1 1000-2000 []");
  std::string bomb = "<!ENTITY a0 \"aaaaaaaaaa\">";
  for (int k = 1; k < 8; ++k) {
    const std::string previous = "&a" + std::to_string(k - 1) + ";";
    std::string ten;
    for (int n = 0; n < 10; ++n) ten += previous;
    bomb += "<!ENTITY a" + std::to_string(k) + " \"" + ten + "\">";
  }
  const Reading reading = Read(with_doctype(bomb, "&a7;"));
  EXPECT_EQ(reading.cues, "");
  ASSERT_EQ(reading.warnings.size(), 1u);
  EXPECT_EQ(reading.warnings[0].substr(0, 30), "in.ttml:3: not well-formed XML");
}

// The body's style is the document's: its face colour and opacity, its
// outline's colour and thickness (a tenth of the font size at most, as the
// text profile allows), none when it has no outline; and a cue at the default
// place wraps inside the safe area, as the engine wraps it.
TEST(TtmlFormat, TheBodyTakesTheDocumentsColoursAndTheSafeWidth) {
  struct Case {
    const char* what;
    std::uint32_t face;  // 0x00BBGGRR
    std::int32_t face_alpha;
    bool border;
    std::uint32_t border_color;
    std::int32_t border_size;
    float height;
    const char* style;
  };
  const Case cases[] = {
      {"the tool's style, its outline past a tenth", 0x00FFFFFF, 255, true, 0, 2, 11,
       "tts:color=\"#FFFFFF\" tts:textOutline=\"#000000 10%\""},
      {"yellow at half, a thin blue outline", 0x0000FFFF, 128, true, 0x00FF0000, 1, 20,
       "tts:color=\"#FFFF0080\" tts:textOutline=\"#0000FF 5%\""},
      {"no outline", 0x000000FF, 255, false, 0, 3, 11, "tts:color=\"#FF0000\" tts:textOutline=\"none\""},
      {"an outline of 0", 0x00FFFFFF, 255, true, 0, 0, 11, "tts:color=\"#FFFFFF\" tts:textOutline=\"none\""},
  };
  tool::Cues cues(1);
  cues[0] = {1, 1000, 2000, u"Low",
             tool::PlacementOfPosition(tool::kDefaultPosition.first, tool::kDefaultPosition.second)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SubtitleStyle style;
    style.face_color = c.face, style.face_alpha = c.face_alpha;
    style.border_enable = c.border, style.border_color = c.border_color, style.border_size = c.border_size;
    style.font_height = c.height;
    const std::string written = tool::WriteTtml(cues, style);
    EXPECT_NE(written.find(c.style), std::string::npos) << written;
    EXPECT_NE(written.find("tts:origin=\"5% 0%\" tts:extent=\"90% 90%\" tts:displayAlign=\"after\""), std::string::npos)
        << written;
  }
}

TEST(TtmlFormat, WritesRegionsThatReadBackToTheSamePlaces) {
  tool::Cues cues(3);
  cues[0].id = 1, cues[0].start_ms = 1000, cues[0].end_ms = 2000, cues[0].text = u"Low & <centre>\nline two";
  cues[1].id = 2, cues[1].start_ms = 3000, cues[1].end_ms = 4000, cues[1].text = u"Top left";
  cues[1].placement = tool::PlacementOfNumpad(7);
  cues[2].id = 3, cues[2].start_ms = 5000, cues[2].end_ms = 6000, cues[2].text = u"At a point";
  cues[2].placement.row = tool::Row::kTop, cues[2].placement.x = 0.25f, cues[2].placement.y = 0.3f;
  const std::string written = tool::WriteTtml(cues, {});
  EXPECT_NE(written.find(">Low &amp; &lt;centre&gt;<br/>line two</p>"), std::string::npos) << written;
  EXPECT_EQ(Read(written).cues,
            "1 1000-2000 Low & <centre>\nline two|2 3000-4000 Top left @7|"
            "3 5000-6000 At a point @8 @(0.25,0.30)");
}

}  // namespace
}  // namespace orvel::testing
