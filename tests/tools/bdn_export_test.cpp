// BDN XML and its PNGs from the command-line tool, read by a strict XML parser.
#include "tools/disc_export_fixture.h"

namespace orvel::testing {
namespace {

TEST_F(DiscExport, BdnEventsCarryTimecodesAtEveryFrameRateAndPngsOfTheSizesTheyState) {
  // 1.001 s, a minute and ten minutes in: where the rates part and where
  // drop-frame numbering skips.
  const std::string document = Document("timed",
                                        "1\n00:00:01,001 --> 00:00:02,503\nOne\n\n"
                                        "2\n00:01:00,060 --> 00:01:01,000\nCaf\xC3\xA9\n\n"
                                        "3\n00:10:00,600 --> 00:10:01,000\n\xE5\xAD\x97\xE5\xB9\x95\n");
  struct Case {
    const char* rate;
    const char* format;
    const char* drop_frame;
    std::vector<std::pair<std::string, std::string>> timecodes;  // in and out of each event
    const char* canvas = "1920x1080";
  };
  const Case cases[] = {
      {"23.976",
       "1080p",
       "False",
       {{"00:00:01:00", "00:00:02:12"}, {"00:01:00:00", "00:01:00:23"}, {"00:10:00:00", "00:10:00:10"}}},
      {"24",
       "1080p",
       "False",
       {{"00:00:01:00", "00:00:02:12"}, {"00:01:00:01", "00:01:01:00"}, {"00:10:00:14", "00:10:01:00"}}},
      {"25",
       "1080i",
       "False",
       {{"00:00:01:00", "00:00:02:13"}, {"00:01:00:02", "00:01:01:00"}, {"00:10:00:15", "00:10:01:00"}}},
      {"29.97",
       "1080i",
       "False",
       {{"00:00:01:00", "00:00:02:15"}, {"00:01:00:00", "00:01:00:28"}, {"00:10:00:00", "00:10:00:12"}}},
      {"29.97df",
       "1080i",
       "True",
       {{"00:00:01:00", "00:00:02:15"}, {"00:01:00:02", "00:01:01:00"}, {"00:10:00:18", "00:10:01:00"}}},
      {"50",
       "720p",
       "False",
       {{"00:00:01:00", "00:00:02:25"}, {"00:01:00:03", "00:01:01:00"}, {"00:10:00:30", "00:10:01:00"}},
       "1280x720"},
      {"59.94",
       "720p",
       "False",
       {{"00:00:01:00", "00:00:02:30"}, {"00:01:00:00", "00:01:00:56"}, {"00:10:00:00", "00:10:00:24"}},
       "1280x720"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::string directory = Path(std::string("bdn-") + c.rate);
    const Outcome run = Tool("export " + document + " --format bdn -o " + directory + " --fps " + c.rate +
                             " --canvas " + c.canvas + " --language fra");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_file((directory + "/bdn.xml").c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    const pugi::xml_node description = xml.child("BDN").child("Description");
    EXPECT_STREQ(description.child("Format").attribute("VideoFormat").value(), c.format);
    EXPECT_STREQ(description.child("Format").attribute("DropFrame").value(), c.drop_frame);
    EXPECT_EQ(description.child("Events").attribute("NumberofEvents").as_int(), 3);
    EXPECT_EQ(description.child("Events").attribute("FirstEventInTC").value(), c.timecodes.front().first);
    EXPECT_EQ(description.child("Events").attribute("LastEventOutTC").value(), c.timecodes.back().second);
    EXPECT_STREQ(description.child("Events").attribute("ContentInTC").value(), "00:00:00:00");
    EXPECT_EQ(description.child("Events").attribute("ContentOutTC").value(), c.timecodes.back().second);
    EXPECT_STREQ(description.child("Language").attribute("Code").value(), "fra");
    std::size_t index = 0;
    for (const pugi::xml_node event : xml.child("BDN").child("Events").children("Event")) {
      ASSERT_LT(index, c.timecodes.size());
      EXPECT_EQ(event.attribute("InTC").value(), c.timecodes[index].first);
      EXPECT_EQ(event.attribute("OutTC").value(), c.timecodes[index].second);
      const pugi::xml_node graphic = event.child("Graphic");
      const Image png = ReadPng(directory + "/" + graphic.text().get());
      EXPECT_EQ(png.width, graphic.attribute("Width").as_int()) << graphic.text().get();
      EXPECT_EQ(png.height, graphic.attribute("Height").as_int()) << graphic.text().get();
      EXPECT_GT(png.width, 8);
      EXPECT_GE(graphic.attribute("X").as_int(), 0);
      EXPECT_LE(graphic.attribute("X").as_int() + png.width, std::atoi(c.canvas));
      EXPECT_LE(graphic.attribute("Y").as_int() + png.height, std::atoi(std::strchr(c.canvas, 'x') + 1));
      ++index;
    }
    EXPECT_EQ(index, 3u);
  }
}

// Blu-ray's video formats: 1080 lines progressive at 23.976 and 24, interlaced
// at 25 and 29.97; 720 lines progressive at 23.976, 24, 50 and 59.94; 576i at
// 25 and 480i at 29.97. BDN takes only these; a .sup is written with a warning.
TEST_F(DiscExport, BdnTakesTheBluRayVideoFormatsAndSupWarnsAboutOthers) {
  const std::string document = Document("one", "1\n00:00:01,000 --> 00:00:02,000\nOne\n");
  struct Case {
    const char* canvas;
    const char* rate;
    const char* format;  // empty: none on a disc
  };
  const Case cases[] = {
      {"1920x1080", "23.976", "1080p"},
      {"1920x1080", "24", "1080p"},
      {"1920x1080", "25", "1080i"},
      {"1920x1080", "29.97", "1080i"},
      {"1920x1080", "29.97df", "1080i"},
      {"1440x1080", "24", "1080p"},
      {"1280x720", "23.976", "720p"},
      {"1280x720", "24", "720p"},
      {"1280x720", "50", "720p"},
      {"1280x720", "59.94", "720p"},
      {"1280x720", "59.94df", "720p"},
      {"720x576", "25", "576i"},
      {"720x480", "29.97", "480i"},
      {"1920x1080", "50", ""},
      {"1920x1080", "59.94", ""},
      {"1280x720", "25", ""},
      {"1280x720", "29.97", ""},
      {"720x576", "23.976", ""},
      {"720x480", "25", ""},
      {"1000x700", "23.976", ""},
      {"1900x1080", "24", ""},
  };
  for (const Case& c : cases) {
    const std::string options = std::string(" --canvas ") + c.canvas + " --fps " + c.rate;
    SCOPED_TRACE(options);
    const Outcome bdn = Tool("export " + document + " --format bdn -o " + Path("bdn") + options);
    const Outcome sup = Tool("export " + document + " -o " + Path("one.sup") + options);
    EXPECT_EQ(sup.exit_code, 0) << sup.output;
    if (*c.format != 0) {
      ASSERT_EQ(bdn.exit_code, 0) << bdn.output;
      pugi::xml_document xml;
      ASSERT_TRUE(xml.load_file(Path("bdn/bdn.xml").c_str()));
      EXPECT_STREQ(xml.child("BDN").child("Description").child("Format").attribute("VideoFormat").value(), c.format);
      EXPECT_EQ(sup.output.find("no Blu-ray video format"), std::string::npos) << sup.output;
    } else {
      EXPECT_EQ(bdn.exit_code, 2) << bdn.output;
      EXPECT_NE(bdn.output.find("is no Blu-ray video format; BDN takes 1920x1080 or 1440x1080 at 23.976, 24 (1080p)"),
                std::string::npos)
          << bdn.output;
      EXPECT_NE(sup.output.find("is no Blu-ray video format"), std::string::npos) << sup.output;
    }
    if (sup.exit_code == 0) {
      const std::string rate = c.rate;
      if (rate.rfind("23.976", 0) == 0) {
        EXPECT_EQ(ModelViolations(Path("one.sup")), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace orvel::testing
