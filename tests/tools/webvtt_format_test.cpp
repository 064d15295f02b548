// WebVTT by the standard's parsing steps, one table per step, and as the tool
// writes it back.
#include <gtest/gtest.h>

#include "format_test_support.h"
#include "text_decoding.h"

namespace orvel::testing {
namespace {

// Reads the text under the name in.vtt, so the warnings expected below begin with that name and a
// line number.
Reading Read(const std::string& text) { return ReadWith(tool::ReadWebVtt, "in.vtt", text); }

// The field `what` only labels a failure, and `cues` holds the whole reading as one string. Cues
// are joined by |, each with its number, start-end in milliseconds, text, then @ with a place as
// on a numeric keypad (8 top, 5 middle, 1 bottom left) and @(x,y) as fractions, where - stands for
// a coordinate that is not set. Bottom centre shows no keypad place, and an empty string means
// that no cue was read.
struct Case {
  const char* what;
  std::string input;
  std::string cues;
};

// Compares the cues alone, so a case that reads as expected but also warns still passes; warnings
// are checked separately. EXPECT_EQ lets the remaining cases run after a failure.
void ExpectReadings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Every case fails at the same source line, so the label has to tell which one it was.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.input).cues, c.cues);
  }
}

// Ends in a single line feed, so a case adds another one to get a blank line after it, and drops
// one before it to put the cue right under a header line or an identifier.
const std::string kCue = "00:01.000 --> 00:02.000\nA\n";

TEST(WebVttFormat, SignatureLine) {
  ExpectReadings({
      {"alone", "WEBVTT\n\n" + kCue, "1 1000-2000 A"},
      {"followed by a space and text", "WEBVTT - a title\n\n" + kCue, "1 1000-2000 A"},
      {"followed by a tab", "WEBVTT\tx\n\n" + kCue, "1 1000-2000 A"},
      {"followed by another letter", "WEBVTTX\n\n" + kCue, ""},
      {"lower case", "webvtt\n\n" + kCue, ""},
      {"after a space", " WEBVTT\n\n" + kCue, ""},
      {"missing", kCue, ""},
      {"only the signature", "WEBVTT", ""},
  });
  EXPECT_EQ(Read("WEBVTTX\n").warnings.at(0),
            "in.vtt:1: not a WebVTT file: the first line is not WEBVTT (--from srt reads cues without it); skipped");
  // What the hint promises: the SRT reader takes WebVTT's cues.
  EXPECT_EQ(
      ReadWith(tool::ReadSrt, "in.vtt", "00:01.000 --> 00:02.000 align:left\nA\n\n2\n00:03.000 --> 00:04.000\nB").cues,
      "1 1000-2000 A|2 3000-4000 B");
}

TEST(WebVttFormat, HeaderAndBlocks) {
  // A numeric identifier sets the number, and a cue without one takes the previous number plus
  // one: after 7, the block called intro becomes 8. A block whose timing fails uses up no number,
  // so D is still 2 in the "A --> B" case. The first cue there keeps its times but has empty text,
  // because the line with the arrow is cut off from it.
  ExpectReadings({
      {"header lines", "WEBVTT\nKind: captions\nLanguage: en\n\n" + kCue, "1 1000-2000 A"},
      {"a cue right after the signature line ends the header", "WEBVTT\n" + kCue, "1 1000-2000 A"},
      {"a cue right after header lines ends the header", "WEBVTT\nKind: captions\n" + kCue, "1 1000-2000 A"},
      {"identifiers: numbers are ids, others continue", "WEBVTT\n\n7\n" + kCue + "\nintro\n00:03.000 --> 00:04.000\nB",
       "7 1000-2000 A|8 3000-4000 B"},
      {"a time line without a blank line before it starts a cue; a line above it stays text",
       "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n2\n00:03.000 --> 00:04.000\nB", "1 1000-2000 A\n2|2 3000-4000 B"},
      {"a time line third in a block starts the next block", "WEBVTT\n\nx\ny\n00:03.000 --> 00:04.000\nB",
       "1 3000-4000 B"},
      {"--> inside text ends the cue; that line is a block whose timing fails",
       "WEBVTT\n\n00:01.000 --> 00:02.000\nA --> B\nC\n\n00:03.000 --> 00:04.000\nD", "1 1000-2000 |2 3000-4000 D"},
      {"NOTE, STYLE and REGION blocks",
       "WEBVTT\n\nNOTE a comment\nover lines\n\nSTYLE\n::cue { color: red }\n\n"
       "REGION\nid:fred width:40%\n\n" +
           kCue,
       "1 1000-2000 A"},
      {"NOTE with a timing on its second line is a cue named NOTE", "WEBVTT\n\nNOTE\n" + kCue, "1 1000-2000 A"},
      {"several empty lines between cues", "WEBVTT\n\n\n\n" + kCue + "\n\n\n00:03.000 --> 00:04.000\nB",
       "1 1000-2000 A|2 3000-4000 B"},
      {"a line of spaces is text, not an end", "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n  \nB", "1 1000-2000 A\n  \nB"},
      {"CR LF", "WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\nB\r\n\r\n", "1 1000-2000 A\nB"},
      {"lone CR", "WEBVTT\r\r00:01.000 --> 00:02.000\rA\rB\r\r00:03.000 --> 00:04.000\rC",
       "1 1000-2000 A\nB|2 3000-4000 C"},
  });
  // Empty lines after the header and between blocks are passed over without a word.
  for (const std::string& input :
       {"WEBVTT\n\n\n" + kCue, "WEBVTT\nKind: captions\n\n\n\n" + kCue, "WEBVTT\n\n\n\n" + kCue + "\n\n\n" + kCue}) {
    SCOPED_TRACE(input);
    // Comparing with an empty vector, rather than asking for its size, prints the unwanted
    // warnings on failure.
    EXPECT_EQ(Read(input).warnings, std::vector<std::string>{});
  }
}

TEST(WebVttFormat, Timestamps) {
  // The timing lands on the third line, which is the line the warning below has to name.
  const auto timed = [](const std::string& timing) { return "WEBVTT\n\n" + timing + "\nA\n"; };
  // 01:02.003 is 62 * 1000 + 3 = 62003. A first field of 60 is taken only when two more fields
  // follow, as 60 * 3600000 = 216000000; with one field after it, it would be minutes, which stop
  // at 59. The last case does contain -->, but only -> follows its first time.
  ExpectReadings({
      {"minutes and seconds", timed("01:02.003 --> 01:02.004"), "1 62003-62004 A"},
      {"hours", timed("01:00:00.000 --> 01:00:01.000"), "1 3600000-3601000 A"},
      {"one-digit hours", timed("1:00:00.000 --> 1:00:01.000"), "1 3600000-3601000 A"},
      {"three-digit hours", timed("100:00:00.000 --> 100:00:00.001"), "1 360000000-360000001 A"},
      {"a first field above 59 is hours", timed("60:00:00.000 --> 60:00:00.001"), "1 216000000-216000001 A"},
      {"no spaces round the arrow", timed("00:01.000-->00:02.000"), "1 1000-2000 A"},
      {"tabs round the arrow", timed("00:01.000\t-->\t00:02.000"), "1 1000-2000 A"},
      {"an end before the start is kept", timed("00:05.000 --> 00:04.000"), "1 5000-4000 A"},
      {"two-digit milliseconds", timed("00:01.00 --> 00:02.000"), ""},
      {"four-digit milliseconds", timed("00:01.0000 --> 00:02.000"), ""},
      {"a comma before the milliseconds", timed("00:01,000 --> 00:02.000"), ""},
      {"one-digit minutes without hours", timed("0:01.000 --> 00:02.000"), ""},
      {"one-digit seconds", timed("00:1.000 --> 00:02.000"), ""},
      {"seconds above 59", timed("00:60.000 --> 01:02.000"), ""},
      {"minutes above 59 with hours", timed("00:60:00.000 --> 01:00:00.000"), ""},
      {"a first field of 60 without hours", timed("60:00.000 --> 61:00.000"), ""},
      {"no arrow", timed("00:01.000 - 00:02.000"), ""},
      {"a short arrow", timed("00:01.000 -> 00:02.000 -->"), ""},
  });
  EXPECT_EQ(Read(timed("00:01.00 --> 00:02.000")).warnings.at(0),
            "in.vtt:3: malformed cue timing '00:01.00 --> 00:02.000'; skipped");
}

TEST(WebVttFormat, CueSettings) {
  const auto set = [](const std::string& settings) {
    return "WEBVTT\n\n00:01.000 --> 00:02.000 " + settings + "\nA\n";
  };
  ExpectReadings({
      {"position and line percentages", set("position:25% line:10%"), "1 1000-2000 A @8 @(0.25,0.10)"},
      {"fractional percentages", set("position:12.5%"), "1 1000-2000 A @(0.12,-)"},
      {"settings right after the end time", "WEBVTT\n\n00:01.000 --> 00:02.000position:25%\nA",
       "1 1000-2000 A @(0.25,-)"},
      {"line 0 is the top", set("line:0"), "1 1000-2000 A @8"},
      {"line -1 is the bottom", set("line:-1"), "1 1000-2000 A"},
      {"a line percentage aligned at its centre", set("line:50%,center"), "1 1000-2000 A @5 @(-,0.50)"},
      {"a line percentage aligned at its end", set("line:90%,end"), "1 1000-2000 A @(-,0.90)"},
      {"align left and right", set("align:left"), "1 1000-2000 A @1"},
      {"align end", set("align:end"), "1 1000-2000 A @3"},
      {"position with its alignment", set("position:30%,line-left"), "1 1000-2000 A @1 @(0.30,-)"},
      {"position aligned at its right", set("position:70%,line-right"), "1 1000-2000 A @3 @(0.70,-)"},
      {"the position's alignment before the text's", set("position:50%,center align:left"), "1 1000-2000 A @(0.50,-)"},
      {"a later setting wins", set("position:10% position:20%"), "1 1000-2000 A @(0.20,-)"},
      {"position above 100%", set("position:101%"), "1 1000-2000 A"},
      {"position far out of range", set("position:4294967296%"), "1 1000-2000 A"},
      {"an exponent", set("line:1e3%"), "1 1000-2000 A"},
      {"a negative percentage", set("position:-5%"), "1 1000-2000 A"},
      {"no digits before the point", set("position:.5%"), "1 1000-2000 A"},
      {"a bad position alignment", set("position:50%,bogus"), "1 1000-2000 A"},
      {"a bad line alignment", set("line:10%,middle"), "1 1000-2000 A"},
      {"a line without digits", set("line:-"), "1 1000-2000 A"},
      {"a line number with two points", set("line:1.2.3"), "1 1000-2000 A"},
      {"a minus inside a line number", set("line:1-2"), "1 1000-2000 A"},
      {"a line number ending in a point", set("line:3."), "1 1000-2000 A"},
      {"no name or no value", set(":5% line: position"), "1 1000-2000 A"},
      {"unknown settings and size, vertical, region", set("size:50% vertical:rl region:r1 bogus:1"), "1 1000-2000 A"},
  });
}

TEST(WebVttFormat, CueTextTagsAndCharacterReferences) {
  const auto text = [](const std::string& body) { return "WEBVTT\n\n00:01.000 --> 00:02.000\n" + body + "\n"; };
  ExpectReadings({
      {"tags dropped",
       text("<c.yellow>a</c> <v Bob>b</v> <00:00:01.500>c <ruby>d<rt>e</rt></ruby> <i>f</i> <lang en>g</lang>"),
       "1 1000-2000 a b c de f g"},
      {"any < starts a tag", text("5 < 6 > 4"), "1 1000-2000 5  4"},
      {"a tag left open runs to the end", text("a <i\nb"), "1 1000-2000 a "},
      {"named references", text("&amp; &lt; &gt; &quot;&apos;&eacute;&nbsp;&lrm;"),
       "1 1000-2000 & < > \"'\xC3\xA9\xC2\xA0\xE2\x80\x8E"},
      {"numeric references", text("&#233;&#xE9;&#X41;&#128;&#x1F600;"),
       "1 1000-2000 \xC3\xA9\xC3\xA9"
       "A\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"references a document cannot hold", text("a&#0;b&#1;c&#xD800;d&#x110000;e"),
       "1 1000-2000 a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xEF\xBF\xBD"
       "d\xEF\xBF\xBD"
       "e"},
      {"unknown names and bare ampersands stay", text("&bogus; & &#; &#x; &ampx;"),
       "1 1000-2000 &bogus; & &#; &#x; &x;"},
      {"HTML's legacy names without ;", text("&amp &lt &gt &nbsp &eacute &COPY &notin; &notit; x&amp;y"),
       "1 1000-2000 & < > \xC2\xA0 \xC3\xA9 \xC2\xA9 \xE2\x88\x89 \xC2\xACit; x&y"},
      {"HTML's names beyond HTML 4's", text("&NotNestedGreaterGreater; &bigstar; &fjlig;"),
       "1 1000-2000 \xE2\xAA\xA2\xCC\xB8 \xE2\x98\x85 fj"},
  });
}

// NUL becomes U+FFFD before the parser sees the text, so that it never joins a time.
TEST(WebVttFormat, NulIsAReplacementCharacterBeforeParsing) {
  tool::ReadReport report("in.vtt", false);
  const std::string bytes("WEBVTT\n\n0\0:00:01.000 --> 00:00:02.000\nLost\n\n00:00:03.000 --> 00:00:04.000\nfoo\0bar\n",
                          82);
  const tool::DecodedText text = tool::DecodeText(bytes, "", report);
  EXPECT_EQ(Describe(tool::ReadWebVtt(text.utf8, report).cues),
            "1 3000-4000 foo\xEF\xBF\xBD"
            "bar");
  const std::vector<std::string> warnings = report.Warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "in.vtt: line 3: 2 NUL read as U+FFFD");
  EXPECT_EQ(warnings[1].substr(0, 31), "in.vtt:3: malformed cue timing ");
}

// A cue's box is as wide as the engine lets its block be before it wraps,
// inside the safe area, by the standard's rules for its position's edge.
TEST(WebVttFormat, CueBoxesWrapInsideTheSafeArea) {
  struct Case {
    const char* what;
    float x, y;
    const char* settings;
  };
  const Case cases[] = {
      {"the default place", tool::kDefaultPosition.first, tool::kDefaultPosition.second, " line:90%,end size:90%\n"},
      {"left edge", 0.2f, 0.1f, " position:20%,line-left align:left line:10%,start size:75%\n"},
      {"right edge", 0.8f, 0.5f, " position:80%,line-right align:right line:50%,center size:75%\n"},
      {"off centre", 0.4f, 0.9f, " position:40%,center line:90%,end size:70%\n"},
      {"at the left of the safe area: what is left of the frame", 0.02f, 0.9f,
       " position:2%,line-left align:left line:90%,end size:93%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tool::Cues cues = {{1, 1000, 2000, u"A", tool::PlacementOfPosition(c.x, c.y)}};
    const std::string written = tool::WriteWebVtt(cues, {});
    EXPECT_NE(written.find(std::string("00:00:02.000") + c.settings), std::string::npos) << written;
  }
}

TEST(WebVttFormat, WritesOnlyValidSettings) {
  tool::Cues cues(4);
  const float far[] = {4.29497e+07f, 1e34f, 1.01f, -0.5f};
  for (int i = 0; i < 4; ++i) {
    cues[i] = {i + 1, 1000, 2000, u"A & <b> --> c", {}};
    cues[i].placement.row = tool::Row::kTop;
    cues[i].placement.x = far[i] * (i == 1 ? 0.0f : 1.0f) + (i == 1 ? 0.000001f : 0.0f);
    cues[i].placement.y = far[i];
  }
  SubtitleStyle style;
  style.alignment = 0;
  const std::string written = tool::WriteWebVtt(cues, style);
  EXPECT_EQ(written.rfind("WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000 position:100%,line-right align:right "
                          "line:100%,end\n"
                          "A &amp; &lt;b&gt; --&gt; c\n\n2\n",
                          0),
            0u)
      << written;
  EXPECT_NE(written.find("position:0%,line-left align:left line:100%,end"), std::string::npos) << written;
  EXPECT_NE(written.find("position:0%,line-left align:left line:0%,start"), std::string::npos) << written;
  EXPECT_EQ(written.find("e+"), std::string::npos) << written;
  // Every setting the writer puts down, the reader takes.
  EXPECT_EQ(Read(written).cues,
            "1 1000-2000 A & <b> --> c @3 @(1.00,1.00)|2 1000-2000 A & <b> --> c @1 @(0.00,1.00)|"
            "3 1000-2000 A & <b> --> c @3 @(1.00,1.00)|4 1000-2000 A & <b> --> c @7 @(0.00,0.00)");
}

}  // namespace
}  // namespace orvel::testing
