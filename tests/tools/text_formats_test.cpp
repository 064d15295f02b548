// Rules every text writer shares: what no format writes, and cue order.
#include <gtest/gtest.h>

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
