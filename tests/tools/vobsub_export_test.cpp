// VobSub (.idx/.sub) and spumux XML from the command-line tool, read back by
// ffmpeg and by dvdauthor's spumux.
#include "tools/disc_export_fixture.h"

namespace orvel::testing {
namespace {

TEST_F(DiscExport, VobSubIndexAndStreamShowEachEntryAndDecodeAsRendered) {
  const std::string document = Document("scripts", kScripts);
  for (const char* canvas : {"720x576", "720x480"}) {
    SCOPED_TRACE(canvas);
    const Outcome run = Tool("export " + document + " -o " + Path("movie.idx") + " --canvas " + canvas + " " + kColors);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string index = ReadBytes(dir_ / "movie.idx");
    EXPECT_NE(index.find(std::string("size: ") + canvas + "\n"), std::string::npos) << index;
    // Face, border and shadow lead the 16 colours.
    EXPECT_NE(index.find("palette: ffff40, 2040c0, 000000, "), std::string::npos) << index;
    const Outcome probe = Shell(
        "ffprobe -v error -show_frames -show_entries subtitle=pts,num_rects,end_display_time "
        "-of csv=p=0 " +
        Path("movie.idx"));
    ASSERT_EQ(probe.exit_code, 0) << probe.output;
    const std::vector<std::string> lines = Lines(probe.output);
    ASSERT_EQ(lines.size(), kScriptTimes.size()) << probe.output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      long long pts = 0, end = 0;
      int rects = 0;
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lld,%lld,%d", &pts, &end, &rects), 3) << lines[i];
      EXPECT_EQ(pts, kScriptTimes[i].start_ms * 1000);
      EXPECT_EQ(rects, 1);
      // The stop time counts units of 1024 ticks of the 90 kHz clock: 11.4 ms.
      const long long duration = kScriptTimes[i].end_ms - kScriptTimes[i].start_ms;
      EXPECT_LE(end, duration);
      EXPECT_GT(end, duration - 12);
    }
    const int height = std::string(canvas) == "720x576" ? 576 : 480;
    const Likeness likeness =
        Compare(DecodeOverBlank(Path("movie.idx"), 720, height, 1.75), Rendered(document, 0, canvas));
    // Four colours: the edges' blending is gone, the text is where it was.
    EXPECT_LE(likeness.box_shift, 2);
    EXPECT_NEAR(likeness.ink_ratio, 1.0, 0.15);
    EXPECT_LT(likeness.mean_difference, 20.0);
    EXPECT_GT(likeness.top, height * 2 / 3);
  }
}

TEST_F(DiscExport, VobSubKeepsItsClockAcrossHoursBetweenSubpictures) {
  // Subpictures an hour apart, each larger than a pack: a program stream
  // clock that falls behind by more than the muxer's delay jumps past them.
  const std::string document =
      Document("sparse",
               "1\n00:00:01,000 --> 00:00:03,000\nA long first line of text\nand a second one\n\n"
               "2\n01:00:00,000 --> 01:00:02,000\nA long first line of text\nand a second one\n\n"
               "3\n02:30:00,000 --> 02:30:02,000\nA long first line of text\nand a second one\n");
  const Outcome run = Tool("export " + document + " -o " + Path("sparse.idx") + " " + kColors);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("underflow"), std::string::npos) << run.output;
  const std::vector<std::pair<long long, int>> expected = {{1000000, 1}, {3600000000, 1}, {9000000000, 1}};
  EXPECT_EQ(DecodedFrames(Path("sparse.idx")), expected);
}

TEST_F(DiscExport, SpumuxMuxesTheXmlIntoAnMpegWithASubpictureStream) {
  ASSERT_EQ(Shell("command -v spumux").exit_code, 0) << "dvdauthor's spumux is needed (scripts/install-deps.sh)";
  const std::string document = Document("scripts", kScripts);
  const Outcome run = Tool("export " + document + " --format spumux -o " + Path("spu") + " " + kColors);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(Path("spu/spumux.xml").c_str()));
  std::size_t count = 0;
  for (const pugi::xml_node spu : xml.child("subpictures").child("stream").children("spu")) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(
        png_image_begin_read_from_file(&image, Path(std::string("spu/") + spu.attribute("image").value()).c_str()));
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
    EXPECT_LE(image.colormap_entries, 4u);
    png_image_free(&image);
    ++count;
  }
  EXPECT_EQ(count, kScriptTimes.size());
  const Outcome blank =
      Shell("ffmpeg -v error -y -f lavfi -i color=black:s=720x576:r=25:d=9 -target pal-dvd " + Path("blank.mpg"));
  ASSERT_EQ(blank.exit_code, 0) << blank.output;
  const Outcome mux = Shell("(cd " + Path("spu") + " && spumux -m dvd -s 0 spumux.xml < " + Path("blank.mpg") + " > " +
                            Path("with.mpg") + ")");
  ASSERT_EQ(mux.exit_code, 0) << mux.output;
  EXPECT_NE(mux.output.find("4 subtitles added, 0 subtitles skipped"), std::string::npos) << mux.output;
  const Outcome probe =
      Shell("ffprobe -v error -select_streams s -show_entries stream=codec_name -of csv=p=0 " + Path("with.mpg"));
  EXPECT_EQ(Lines(probe.output), std::vector<std::string>{"dvd_subtitle"}) << probe.output;
}

}  // namespace
}  // namespace orvel::testing
