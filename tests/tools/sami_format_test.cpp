// SAMI: SYNC times, classes, HTML's text rules.
#include <gtest/gtest.h>

#include "format_test_support.h"

namespace orvel::testing {
namespace {

Reading Read(const std::string& text) { return ReadWith(tool::ReadSami, "in.smi", text); }

const std::string kHead =
    "<SAMI>\n<HEAD>\n<TITLE>Not a cue</TITLE>\n<STYLE TYPE=\"text/css\"><!--\nP { color: white; }\n"
    ".ENUSCC { Name: English; lang: en-US; }\n.FRFRCC { Name: French; lang: fr-FR; }\n--></STYLE>\n</HEAD>\n<BODY>\n";

TEST(SamiFormat, ReadsSyncsAsPlayersShowThem) {
  struct Case {
    const char* what;
    std::string body;
    std::string cues;
  };
  const Case cases[] = {
      {"a cue ends at the next SYNC, a no-break space clears",
       "<SYNC Start=1000><P Class=ENUSCC>One\n<SYNC Start=2000><P Class=ENUSCC>&nbsp;\n"
       "<SYNC Start=3000><P Class=ENUSCC>Two\n<SYNC Start=4500><P Class=ENUSCC>Three",
       "1 1000-2000 One|2 3000-4500 Two|3 4500-7500 Three"},
      {"<br> breaks a line, source lines and runs of spaces are one space",
       "<SYNC Start=1000><P Class=ENUSCC>One  <br>two\nthree<BR/>four\n<SYNC Start=2000><P>&nbsp;",
       "1 1000-2000 One\ntwo three\nfour"},
      {"lower-case tags and quoted attributes", "<sync start=\"1000\"><p class='ENUSCC'>One<sync start=2000><p>&nbsp;",
       "1 1000-2000 One"},
      {"the first class only",
       "<SYNC Start=1000><P Class=ENUSCC>Hello<P Class=FRFRCC>Bonjour\n<SYNC Start=2000>"
       "<P Class=ENUSCC>&nbsp;<P Class=FRFRCC>&nbsp;",
       "1 1000-2000 Hello"},
      {"references, legacy ones without ;",
       "<SYNC Start=1000><P>a &amp; b &lt;c&gt; &eacute &#233; &#x41; & d"
       "<SYNC Start=2000><P>&nbsp;",
       "1 1000-2000 a & b <c> \xC3\xA9 \xC3\xA9 A & d"},
      {"markup dropped, comments skipped",
       "<SYNC Start=1000><P><i>it</i> <font color=\"red\">red</font><!-- <b>note</b> --> end"
       "<SYNC Start=2000><P>&nbsp;",
       "1 1000-2000 it red end"},
      {"a < that starts no tag is text", "<SYNC Start=1000><P>3 < 4 <= 5<SYNC Start=2000><P>&nbsp;",
       "1 1000-2000 3 < 4 <= 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(kHead + c.body + "\n</BODY>\n</SAMI>\n").cues, c.cues);
  }
}

TEST(SamiFormat, ReportsWhatItSkipsAndDrops) {
  const Reading reading = Read(kHead +
                               "<SYNC Start=1000><P Class=ENUSCC><i>One</i><P Class=FRFRCC>Un\n"
                               "<SYNC Start=soon><P Class=ENUSCC>Lost\n"
                               "<SYNC Start=3000><P Class=ENUSCC><b>Two</b> <u>and</u>\n<SYNC Start=4000><P "
                               "Class=ENUSCC>&nbsp;<P Class=FRFRCC>&nbsp;\n");
  EXPECT_EQ(reading.cues, "1 1000-3000 One|2 3000-4000 Two and");
  const std::vector<std::string> expected = {
      "in.smi:12: a SYNC without a Start time in milliseconds; skipped",
      "in.smi:11: markup such as <i> and <font> dropped from 2 cues",
      "in.smi:11: paragraphs of other classes (languages) than enuscc dropped from 1 cue",
  };
  EXPECT_EQ(reading.warnings, expected);
}

TEST(SamiFormat, WritesSyncsThatReadBack) {
  tool::Cues cues(3);
  cues[0].id = 1, cues[0].start_ms = 1000, cues[0].end_ms = 2000, cues[0].text = u"Fish & chips\n<i> is text";
  cues[1].id = 2, cues[1].start_ms = 2000, cues[1].end_ms = 2500, cues[1].text = u"Next at once";
  cues[2].id = 3, cues[2].start_ms = 4000, cues[2].end_ms = 5000, cues[2].text = u"a&b";
  const std::string written = tool::WriteSami(cues, {});
  EXPECT_NE(written.find("<SYNC Start=1000><P Class=ENCC>Fish & chips<br>&lt;i> is text\n"
                         "<SYNC Start=2000><P Class=ENCC>Next at once\n"
                         "<SYNC Start=2500><P Class=ENCC>&nbsp;\n"
                         "<SYNC Start=4000><P Class=ENCC>a&amp;b\n"
                         "<SYNC Start=5000><P Class=ENCC>&nbsp;\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(Read(written).cues, "1 1000-2000 Fish & chips\n<i> is text|2 2000-2500 Next at once|3 4000-5000 a&b");
}

}  // namespace
}  // namespace orvel::testing
