// The tool's disc export as a whole: streams muxed by mkvmerge and shown by mpv,
// the format chosen by name or extension, and what no format can take.
#include "tools/disc_export_fixture.h"

namespace orvel::testing {
namespace {

TEST_F(DiscExport, MkvmergeMuxesThePresentationGraphicsAndTheVobSubWithTheirLanguage) {
  ASSERT_EQ(Shell("command -v mkvmerge").exit_code, 0) << "mkvmerge is needed (scripts/install-deps.sh)";
  const std::string document = Document("scripts", kScripts);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("movie.sup") + " " + kColors).exit_code, 0);
  const Outcome vobsub = Tool("export " + document + " -o " + Path("movie.idx") + " --language eng " + kColors);
  ASSERT_EQ(vobsub.exit_code, 0) << vobsub.output;
  EXPECT_NE(ReadBytes(dir_ / "movie.idx").find("\nid: en, index: 0\n"), std::string::npos);
  struct Case {
    std::string input;
    const char* codec;
    std::size_t packets;  // a display set or a subpicture each
  };
  const Case cases[] = {
      {"--language 0:eng " + Path("movie.sup"), "hdmv_pgs_subtitle", 7},
      {Path("movie.idx"), "dvd_subtitle", kScriptTimes.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome mux = Shell("mkvmerge -o " + Path("movie.mkv") + " " + c.input);
    // 1 is mkvmerge's exit code for warnings.
    EXPECT_EQ(mux.exit_code, 0) << mux.output;
    EXPECT_EQ(mux.output.find("Warning"), std::string::npos) << mux.output;
    const Outcome stream =
        Shell("ffprobe -v error -show_entries stream=codec_name:stream_tags=language -of csv=p=0 " + Path("movie.mkv"));
    EXPECT_EQ(Lines(stream.output), std::vector<std::string>{std::string(c.codec) + ",eng"});
    const Outcome packets = Shell("ffprobe -v error -show_entries packet=pts -of csv=p=0 " + Path("movie.mkv"));
    EXPECT_EQ(Lines(packets.output).size(), c.packets) << packets.output;
  }
}

// mpv shows both streams, muxed by mkvmerge with a video, after a seek: at the
// middle of the first and the last entry there is text in the lower part of
// the frame, and none between them.
TEST_F(DiscExport, MpvShowsThePresentationGraphicsAndTheVobSub) {
  for (const char* program : {"mpv", "mkvmerge"}) {
    ASSERT_EQ(Shell(std::string("command -v ") + program).exit_code, 0)
        << program << " is needed (scripts/install-deps.sh)";
  }
  const std::string document = Document("scripts", kScripts);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("movie.sup") + " " + kColors).exit_code, 0);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("movie.idx") + " " + kColors).exit_code, 0);
  struct Case {
    const char* stream;
    const char* size;
  };
  for (const Case& c : {Case{"movie.sup", "1920x1080"}, Case{"movie.idx", "720x576"}}) {
    SCOPED_TRACE(c.stream);
    const std::string video = Path(std::string("blank-") + c.size + ".mkv");
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i color=black:s=" + std::string(c.size) +
                    ":r=25:d=9 -c:v mpeg2video " + video)
                  .exit_code,
              0);
    const std::string film = Path("film.mkv");
    const Outcome mux = Shell("mkvmerge -o " + film + " " + video + " " + Path(c.stream));
    ASSERT_EQ(mux.exit_code, 0) << mux.output;
    for (const auto& [seconds, text] : {std::pair{1.75, true}, std::pair{2.75, false}, std::pair{7.0, true}}) {
      const std::string out = Path("mpv");
      std::filesystem::remove_all(out);
      char at[16];
      std::snprintf(at, sizeof at, "%.2f", seconds);
      const Outcome run =
          Shell("mpv --no-config --really-quiet --vo=image --vo-image-format=png --vo-image-outdir=" + out +
                " --ao=null --frames=1 --start=" + at + " " + film);
      ASSERT_EQ(run.exit_code, 0) << run.output;
      const Image frame = ReadPng(out + "/00000001.png");
      ASSERT_GT(frame.width, 0) << run.output;
      long bright = 0;
      for (int y = frame.height / 2; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) bright += frame.Luma(x, y) > 100;
      }
      EXPECT_EQ(bright > 200, text) << at << " s: " << bright << " bright pixels";
    }
  }
}

TEST_F(DiscExport, EntriesAFormatCannotTimeAreRefusedByIndexAndLeaveNoStream) {
  struct Case {
    const char* what;
    const char* late;       // a start time beyond the format's clock
    std::string arguments;  // after the document
    const char* output;     // what must not exist afterwards
  };
  // The start times lie just past each limit. 2^32 ticks of 90 kHz last about 13 hours 15 minutes,
  // so 14 hours is too late; 2^33 last about 26 and a half, so 27 is. The other two formats have
  // no room for a third digit in the hours.
  const Case cases[] = {
      {".sup: 32 bits of 90 kHz", "14:00:00,000 --> 14:00:01,000", "-o " + Path("late.sup"), "late.sup"},
      {"VobSub: 33 bits of 90 kHz", "27:00:00,000 --> 27:00:01,000", "-o " + Path("late.idx"), "late.sub"},
      {"BDN: two-digit hours", "120:00:00,000 --> 120:00:01,000", "--format bdn -o " + Path("bdn"), "bdn/bdn.xml"},
      {"spumux: two-digit hours", "120:00:00,000 --> 120:00:01,000", "--format spumux -o " + Path("spu"),
       "spu/spumux.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first entry can be timed and the second cannot, so the message must name entry 1,
    // counting from 0, and the good entry must not leave a partial stream behind.
    const std::string document =
        Document("late", std::string("1\n00:00:01,000 --> 00:00:02,000\nFine\n\n2\n") + c.late + "\nToo late\n");
    const Outcome run = Tool("export " + document + " " + c.arguments);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("entry 1: its times"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_ / c.output));
  }
  // No temporary file left beside the streams either.
  for (const std::string& name : FileNames(dir_.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A picture cut at the canvas's edge (placed there on purpose: a long line
// wraps inside the safe area) is written cut and reported; one whose rows
// spumux could not code is refused, as spumux itself would refuse it.
TEST_F(DiscExport, PicturesAFormatCannotShowWholeAreReportedByIndex) {
  const std::string wide =
      Document("wide", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(200, 'W') + "\n", "--position 0.5,1");
  const Outcome cut = Tool("export " + wide + " --format bdn -o " + Path("bdn"));
  EXPECT_EQ(cut.exit_code, 0) << cut.output;
  EXPECT_NE(cut.output.find("entry 0: its picture reaches the edge of the canvas and is cut there"), std::string::npos)
      << cut.output;

  std::string bars;
  for (int i = 0; i < 800; ++i) bars += "|";  // no break: full rows, not balanced ones
  const std::string dense = Document("dense", "1\n00:00:01,000 --> 00:00:02,000\n" + bars + "\n",
                                     "--height 4 --border-size 0 --shadow off --position 0,0.5");
  const Outcome refused = Tool("export " + dense + " --format spumux -o " + Path("spu"));
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("entry 0: a row of its picture codes to"), std::string::npos) << refused.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "spu/spumux.xml"));
}

TEST_F(DiscExport, TheFormatIsChosenByItsNameOrByTheOutputsExtension) {
  const std::string document = Document("scripts", kScripts);
  struct Case {
    std::string arguments;
    const char* written;  // relative to the test's directory
    const char* begins;
  };
  const Case cases[] = {
      {"-o " + Path("a.sup"), "a.sup", "PG"},
      {"-o " + Path("B.SUP"), "B.SUP", "PG"},
      {"--format sup -o " + Path("c.bin"), "c.bin", "PG"},
      {"--format pgs -o " + Path("d"), "d", "PG"},
      {"-o " + Path("e.idx"), "e.idx", "# VobSub index file"},
      {"--format vobsub -o " + Path("f.idx"), "f.idx", "# VobSub index file"},
      {"--format bdn -o " + Path("g"), "g/bdn.xml", "<?xml"},
      {"--format spumux -o " + Path("h"), "h/spumux.xml", "<?xml"},
      {"--format vtt -o " + Path("i.vtt"), "i.vtt", "WEBVTT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Tool("export " + document + " " + c.arguments);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(ReadBytes(dir_ / c.written).rfind(c.begins, 0), 0u);
  }
}

TEST_F(DiscExport, OptionsAFormatCannotTakeAreUsageErrors) {
  const std::string document = Document("scripts", kScripts);
  struct Case {
    std::string arguments;
    const char* message;
  };
  const Case cases[] = {
      {"-o " + Path("x.idx") + " --canvas 1920x1080", "DVD takes 720x576 or 720x480"},
      {"--format spumux -o " + Path("s") + " --canvas 640x480", "DVD takes 720x576 or 720x480"},
      {"--format bdn -o " + Path("b") + " --canvas 1000x700", "BDN takes"},
      {"-o " + Path("x.idx") + " --language xx", "--language: 'xx' is no ISO 639 language code"},
      {"-o " + Path("x.idx") + " --language ace", "has no two-letter code"},
      {"--format spumux -o " + Path("s") + " --language xx", "--language: 'xx' is no ISO 639 language code"},
      {"-o " + Path("x.sup") + " --fps 30", "--fps: '30'"},
      {"-o " + Path("x.sup") + " --jobs 0", "--jobs"},
      {"--format dvd -o " + Path("x"), "--format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Tool("export " + document + " " + c.arguments);
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace orvel::testing
