// Disc streams from the command-line tool, read back by decoders and muxers
// nobody here wrote: ffprobe and ffmpeg for .sup and .idx/.sub, mkvmerge for
// both, tesseract for the text on decoded frames, dvdauthor's spumux for
// spumux XML, and a strict XML parser for BDN; every .sup also goes through
// the decoder model's check.
#include <gtest/gtest.h>
#include <png.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "disc/pgs_model.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

using Outcome = CommandRun;

Outcome Shell(const std::string& command) { return RunCommand(command); }
Outcome Tool(const std::string& arguments) { return RunTool(arguments); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int Luma(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }
};

Image ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width), out.height = static_cast<int>(image.height);
  return out;
}

void WritePngRgb(const std::string& path, const Image& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width), image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
}

// How far a decoded picture is from the library's render of the same entry,
// judged where either shows text: its box, how much of it there is, and how
// far the colours there are apart.
struct Likeness {
  int left = 0, top = 0, right = 0, bottom = 0;  // of the render's text
  int box_shift = 0;                             // largest edge distance between the two boxes
  double ink_ratio = 0;                          // decoded text pixels over rendered ones
  double mean_difference = 0;                    // per channel, over text pixels of either
};

Likeness Compare(const Image& decoded, const Image& rendered) {
  Likeness likeness;
  struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
    void Add(int x, int y) {
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y),
      ++count;
    }
  } decoded_ink, rendered_ink;
  long compared = 0;
  double difference = 0;
  for (int y = 0; y < rendered.height; ++y) {
    for (int x = 0; x < rendered.width; ++x) {
      const bool in_decoded = decoded.Luma(x, y) > 40, in_rendered = rendered.Luma(x, y) > 40;
      if (in_decoded) decoded_ink.Add(x, y);
      if (in_rendered) rendered_ink.Add(x, y);
      if (!in_decoded && !in_rendered) continue;
      ++compared;
      for (int c = 0; c < 3; ++c) {
        const std::size_t at = (static_cast<std::size_t>(y) * rendered.width + x) * 3 + c;
        difference += std::abs(decoded.rgb[at] - rendered.rgb[at]);
      }
    }
  }
  likeness.left = rendered_ink.left, likeness.top = rendered_ink.top;
  likeness.right = rendered_ink.right, likeness.bottom = rendered_ink.bottom;
  likeness.box_shift =
      std::max({std::abs(decoded_ink.left - rendered_ink.left), std::abs(decoded_ink.top - rendered_ink.top),
                std::abs(decoded_ink.right - rendered_ink.right), std::abs(decoded_ink.bottom - rendered_ink.bottom)});
  likeness.ink_ratio = rendered_ink.count > 0 ? static_cast<double>(decoded_ink.count) / rendered_ink.count : 0;
  likeness.mean_difference = compared > 0 ? difference / (3.0 * compared) : 255;
  return likeness;
}

// Entries of every script the engine shapes: two lines, accents, CJK, right to left.
constexpr const char* kScripts =
    "1\n00:00:01,001 --> 00:00:02,503\nTwo lines\nof text\n\n"
    "2\n00:00:03,000 --> 00:00:04,250\nCaf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me\n\n"
    "3\n00:00:05,011 --> 00:00:06,000\n\xE5\xAD\x97\xE5\xB9\x95\xE6\xB5\x8B\xE8\xAF\x95\n\n"
    "4\n00:00:06,000 --> 00:00:07,999\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\n";
struct Timing {
  long long start_ms, end_ms;
};
const std::vector<Timing> kScriptTimes = {{1001, 2503}, {3000, 4250}, {5011, 6000}, {6000, 7999}};
constexpr const char* kColors = "--colors '#FFFF40,#000000,#2040C0'";

// The default rate, 24000/1001 frames a second: a time's nearest frame, and
// that frame's start on the 90 kHz clock and in microseconds as ffprobe shows it.
long long FrameOf(long long ms) { return (2 * ms * 24000 + 1001000) / 2002000; }
long long FrameTicks(long long frame) { return (2 * frame * 90000 * 1001 + 24000) / 48000; }
long long GridMicroseconds(long long ms) { return (FrameTicks(FrameOf(ms)) * 1000 + 45) / 90; }

// What the decoder model's check finds in a stream written at the default rate.
std::vector<std::string> ModelViolations(const std::string& stream) {
  tool::disc::PgsModelCheck check(24000, 1001);
  check.Feed(ReadBytes(stream));
  std::vector<std::string> violations = check.Finish();
  if (check.display_sets() == 0) violations.push_back("no display set");
  return violations;
}

// Each display set's presentation time, composition state and object count.
struct DisplaySet {
  long long pts;
  int state, objects;
  bool operator==(const DisplaySet& o) const { return pts == o.pts && state == o.state && objects == o.objects; }
};
std::ostream& operator<<(std::ostream& out, const DisplaySet& set) {
  return out << "{" << set.pts << ", " << set.state << ", " << set.objects << "}";
}
std::vector<DisplaySet> DisplaySets(const std::string& bytes) {
  std::vector<DisplaySet> sets;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i + 13 <= bytes.size();) {
    const std::size_t size = at(i + 11) << 8 | at(i + 12);
    if (at(i + 10) == 0x16) {
      const long long pts = static_cast<long long>(at(i + 2)) << 24 | at(i + 3) << 16 | at(i + 4) << 8 | at(i + 5);
      sets.push_back({pts, static_cast<int>(at(i + 13 + 7)), static_cast<int>(at(i + 13 + 10))});
    }
    i += 13 + size;
  }
  return sets;
}

class DiscExport : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"ffmpeg", "ffprobe"}) {
      ASSERT_EQ(Shell(std::string("command -v ") + program).exit_code, 0)
          << program << " is needed (scripts/install-deps.sh)";
    }
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // From SRT, or from WebVTT when the text starts so.
  std::string Document(const std::string& name, const std::string& cues, const std::string& style = "") {
    const std::string input = name + (cues.rfind("WEBVTT", 0) == 0 ? ".vtt" : ".srt");
    WriteBytes(dir_ / input, cues);
    const Outcome run = Tool("import " + Path(input) + " -o " + Path(name + ".xml") +
                             " --height 22 --border-size 2 --shadow on " + style);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return Path(name + ".xml");
  }
  // Subtitle frames as ffprobe decodes them: start in microseconds, rectangles.
  std::vector<std::pair<long long, int>> DecodedFrames(const std::string& stream) {
    const Outcome probe =
        Shell("ffprobe -v error -show_frames -show_entries subtitle=pts,num_rects -of csv=p=0 " + stream);
    EXPECT_EQ(probe.exit_code, 0) << probe.output;
    std::vector<std::pair<long long, int>> frames;
    for (const std::string& line : Lines(probe.output)) {
      long long pts = 0;
      int rects = 0;
      if (std::sscanf(line.c_str(), "%lld,%d", &pts, &rects) == 2) frames.emplace_back(pts, rects);
    }
    return frames;
  }
  // One frame of a blank video with the stream's subtitle over it at `seconds`.
  Image DecodeOverBlank(const std::string& stream, int width, int height, double seconds) {
    const std::string out = Path("decoded.png");
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    const Outcome run =
        Shell("ffmpeg -v error -y -copyts -f lavfi -i color=black:s=" + std::to_string(width) + "x" +
              std::to_string(height) + ":r=4:d=" + std::to_string(static_cast<int>(seconds) + 2) + " -i " + stream +
              " -filter_complex \"[0:v]format=rgb24[b];[b][1:s]overlay=format=rgb:eof_action=pass,"
              "select='gte(t," +
              at + ")'\" -vsync passthrough -frames:v 1 " + out);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return ReadPng(out);
  }
  Image Rendered(const std::string& document, int index, const std::string& canvas) {
    const Outcome run = Tool("render " + document + " -o " + Path("rendered") + " --index " + std::to_string(index) +
                             " --canvas " + canvas + " " + kColors);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    char name[32];
    std::snprintf(name, sizeof name, "entry-%04d.png", index);
    return ReadPng(Path("rendered/") + name);
  }
  TempDir dir_;
};

TEST_F(DiscExport, PresentationGraphicsShowEachEntryAtItsTicksAndDecodeAsRendered) {
  const std::string document = Document("scripts", kScripts);
  const Outcome run = Tool("export " + document + " -o " + Path("movie.sup") + " --canvas 1920x1080 " + kColors);
  ASSERT_EQ(run.exit_code, 0) << run.output;

  EXPECT_EQ(ModelViolations(Path("movie.sup")), std::vector<std::string>{});

  // A display set on the video frame of every start, a clearing one at every
  // end but where the next entry starts; epochs start where there is time.
  std::vector<std::pair<long long, int>> expected;
  std::vector<DisplaySet> expected_sets;
  for (std::size_t i = 0; i < kScriptTimes.size(); ++i) {
    expected.emplace_back(GridMicroseconds(kScriptTimes[i].start_ms), 1);
    expected_sets.push_back({FrameTicks(FrameOf(kScriptTimes[i].start_ms)), 0x80, 1});
    if (i + 1 == kScriptTimes.size() || kScriptTimes[i + 1].start_ms != kScriptTimes[i].end_ms) {
      expected.emplace_back(GridMicroseconds(kScriptTimes[i].end_ms), 0);
      expected_sets.push_back({FrameTicks(FrameOf(kScriptTimes[i].end_ms)), 0, 0});
    }
  }
  EXPECT_EQ(DecodedFrames(Path("movie.sup")), expected);
  EXPECT_EQ(DisplaySets(ReadBytes(dir_ / "movie.sup")), expected_sets);
  // Decoding times as the model has them, and none going back: ffmpeg muxes the
  // stream into a transport stream without a word.
  const Outcome packets =
      Shell("ffprobe -v error -show_packets -show_entries packet=pts,dts -of csv=p=0 " + Path("movie.sup"));
  long long last_dts = -1;
  int earlier = 0;
  for (const std::string& line : Lines(packets.output)) {
    long long pts = 0, dts = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lld", &pts, &dts), 2) << line;
    EXPECT_GE(dts, last_dts);
    earlier += dts < pts;
    last_dts = dts;
  }
  EXPECT_GT(earlier, 0);
  const Outcome muxed = Shell("ffmpeg -v warning -y -i " + Path("movie.sup") + " -map 0 -c copy " + Path("movie.m2ts"));
  EXPECT_EQ(muxed.exit_code, 0) << muxed.output;
  EXPECT_EQ(muxed.output.find("DTS"), std::string::npos) << muxed.output;

  for (int entry : {0, 2, 3}) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const double middle = (kScriptTimes[entry].start_ms + kScriptTimes[entry].end_ms) / 2000.0;
    const Likeness likeness =
        Compare(DecodeOverBlank(Path("movie.sup"), 1920, 1080, middle), Rendered(document, entry, "1920x1080"));
    EXPECT_LE(likeness.box_shift, 2);
    EXPECT_NEAR(likeness.ink_ratio, 1.0, 0.03);
    EXPECT_LT(likeness.mean_difference, 6.0);
    EXPECT_GT(likeness.top, 700);  // where the document puts it: near the bottom
  }
}

TEST_F(DiscExport, PresentationGraphicsAreTheSameBytesOnOneCoreAndOnMany) {
  const std::string document = Document("scripts", kScripts);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("one.sup") + " --jobs 1").exit_code, 0);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("many.sup") + " --jobs 8").exit_code, 0);
  const std::string one = ReadBytes(dir_ / "one.sup");
  EXPECT_GT(one.size(), 1000u);
  EXPECT_EQ(ModelViolations(Path("one.sup")), std::vector<std::string>{});
  EXPECT_TRUE(one == ReadBytes(dir_ / "many.sup"));
}

TEST_F(DiscExport, OverlappingEntriesShareTheScreenWhileBothShow) {
  // A top line from 1 s to 4 s, a bottom line from 2 s to 3 s, and a third
  // over the second one's place from 2.5 s to 3 s: two objects, then one
  // composite where they collide.
  const std::string document = Document("overlap",
                                        "WEBVTT\n\n00:01.000 --> 00:04.000 line:5%\nTop\n\n"
                                        "00:02.000 --> 00:03.000\nBottom\n\n"
                                        "00:02.500 --> 00:03.000 line:85%\nBottom too\n");
  const Outcome run = Tool("export " + document + " -o " + Path("overlap.sup"));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::pair<long long, int>> expected = {{GridMicroseconds(1000), 1},
                                                           {GridMicroseconds(2000), 2},
                                                           {GridMicroseconds(2500), 1},
                                                           {GridMicroseconds(3000), 1},
                                                           {GridMicroseconds(4000), 0}};
  EXPECT_EQ(DecodedFrames(Path("overlap.sup")), expected);
  EXPECT_EQ(ModelViolations(Path("overlap.sup")), std::vector<std::string>{});
}

TEST_F(DiscExport, CuesTooCloseToDecodeAreShownInTheEpochMergedOrMovedWithANoteEach) {
  // At 23.976 fps: contiguous on the frame grid; a frame's gap before a cue that
  // fits the epoch's window; one before a taller cue; a cue a frame after one
  // elsewhere on the screen.
  const std::string document = Document("close",
                                        "1\n00:00:01,000 --> 00:00:02,000\nOne line\n\n"
                                        "2\n00:00:02,001 --> 00:00:03,000\nOne more\n\n"
                                        "3\n00:00:03,042 --> 00:00:04,000\nClose\n\n"
                                        "4\n00:00:04,042 --> 00:00:04,084\nTwo\nlines\n\n"
                                        "5\n00:00:04,084 --> 00:00:05,000\n{\\an8}Top\n");
  const Outcome run = Tool("export " + document + " -o " + Path("close.sup") + " --canvas 1920x1080");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ModelViolations(Path("close.sup")), std::vector<std::string>{});
  const std::vector<DisplaySet> expected = {
      {FrameTicks(24), 0x80, 1}, {FrameTicks(48), 0x80, 1}, {FrameTicks(72), 0, 0}, {FrameTicks(73), 0x40, 1},
      {FrameTicks(97), 0x80, 1}, {FrameTicks(99), 0x80, 1}, {FrameTicks(120), 0, 0}};
  EXPECT_EQ(DisplaySets(ReadBytes(dir_ / "close.sup")), expected);
  const std::vector<std::string> lines = Lines(run.output);
  const auto notes = std::count_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("close.sup: entr") != std::string::npos; });
  EXPECT_EQ(notes, 2) << run.output;
  EXPECT_NE(run.output.find("close.sup: entry 2: shown until 00:00:04.045, 1 frame(s) longer, where entry 3 starts"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("close.sup: entry 4: shown from 00:00:04.129, 1 frame(s) late"), std::string::npos)
      << run.output;
  EXPECT_EQ(DecodedFrames(Path("close.sup")).size(), expected.size());
}

// An epoch whose cues are small gets windows with room for a line more: a
// two-line cue a frame after a one-line one is an acquisition point in them.
TEST_F(DiscExport, AnEpochOfSmallCuesHasRoomForALineMore) {
  const std::string document = Document("roomy",
                                        "1\n00:00:01,000 --> 00:00:02,000\nOne line\n\n"
                                        "2\n00:00:02,042 --> 00:00:03,000\nAnd then\ntwo of them\n",
                                        "--height 10 --border-size 1 --shadow off");
  const Outcome run = Tool("export " + document + " -o " + Path("roomy.sup") + " --canvas 1920x1080");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("roomy.sup: entr"), std::string::npos) << run.output;
  EXPECT_EQ(ModelViolations(Path("roomy.sup")), std::vector<std::string>{});
  const std::vector<DisplaySet> expected = {
      {FrameTicks(24), 0x80, 1}, {FrameTicks(48), 0, 0}, {FrameTicks(49), 0x40, 1}, {FrameTicks(72), 0, 0}};
  EXPECT_EQ(DisplaySets(ReadBytes(dir_ / "roomy.sup")), expected);
}

// The check finds what the streams of a writer without the model had: no
// decoding times, times between frames, a display set cut short, and an
// acquisition point that changes the epoch's windows.
TEST_F(DiscExport, TheDecoderModelCheckFindsStreamsThatBreakIt) {
  const std::string document = Document("scripts", kScripts);
  ASSERT_EQ(Tool("export " + document + " -o " + Path("good.sup")).exit_code, 0);
  const std::string good = ReadBytes(dir_ / "good.sup");
  auto segments = [&](const std::function<void(std::string&, std::size_t, int)>& change) {
    std::string bytes = good;
    int composition = 0;
    for (std::size_t i = 0; i + 13 <= bytes.size();) {
      const std::size_t size =
          static_cast<unsigned char>(bytes[i + 11]) << 8 | static_cast<unsigned char>(bytes[i + 12]);
      change(bytes, i, bytes[i + 10] == 0x16 ? composition++ : -1);
      i += 13 + size;
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* found;
  };
  const Case cases[] = {
      {"no decoding times", segments([](std::string& b, std::size_t i, int) { b.replace(i + 6, 4, 4, '\0'); }),
       "before the display set before is presented"},
      {"a tick past a frame", segments([](std::string& b, std::size_t i, int c) {
         if (c == 2) b[i + 5] = static_cast<char>(b[i + 5] + 1);
       }),
       "presented between two video frames"},
      {"cut short", good.substr(0, good.size() - 5), "cut short"},
      {"windows changed without an epoch start", segments([](std::string& b, std::size_t i, int c) {
         if (c == 2) b[i + 13 + 7] = 0x40;
       }),
       "the windows change inside an epoch"},
  };
  EXPECT_EQ(ModelViolations(Path("good.sup")), std::vector<std::string>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool::disc::PgsModelCheck check(24000, 1001);
    check.Feed(c.bytes);
    const std::vector<std::string> violations = check.Finish();
    ASSERT_FALSE(violations.empty());
    EXPECT_TRUE(std::any_of(violations.begin(), violations.end(), [&](const std::string& v) {
      return v.find(c.found) != std::string::npos;
    })) << violations.front();
  }
}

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

// The text tesseract reads on a decoded frame is as right as what it reads on
// the tool's own render of the entry.
TEST_F(DiscExport, DecodedPresentationGraphicsReadAsWellAsTheRenders) {
  ASSERT_EQ(Shell("command -v tesseract").exit_code, 0) << "tesseract is needed (scripts/install-deps.sh)";
  const std::string document =
      Document("read",
               "1\n00:00:01,000 --> 00:00:03,000\nThe quick brown fox jumps\nover the lazy dog\n\n"
               "2\n00:00:04,000 --> 00:00:06,000\nPack my box with five dozen\nliquor jugs, 1234\n\n"
               "3\n00:00:07,000 --> 00:00:09,000\nSphinx of black quartz,\njudge my vow.\n",
               "--position 0.5,0.6");
  ASSERT_EQ(Tool("export " + document + " -o " + Path("read.sup") + " " + kColors).exit_code, 0);
  EXPECT_EQ(ModelViolations(Path("read.sup")), std::vector<std::string>{});
  const char* truths[] = {"The quick brown fox jumps over the lazy dog",
                          "Pack my box with five dozen liquor jugs, 1234", "Sphinx of black quartz, judge my vow."};
  auto read = [&](const std::string& png) {
    const Outcome ocr = Shell("tesseract " + png + " - --psm 6 -l eng 2>/dev/null");
    std::string words;
    std::stringstream in(ocr.output);
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    return words;
  };
  // Characters wrong: the edit distance to the text.
  auto errors = [](const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
        diagonal = up;
      }
    }
    return row[b.size()];
  };
  std::size_t decoded_errors = 0, rendered_errors = 0, characters = 0;
  for (int entry = 0; entry < 3; ++entry) {
    Image decoded = DecodeOverBlank(Path("read.sup"), 1920, 1080, entry * 3 + 2.0);
    ASSERT_GT(decoded.width, 0);
    WritePngRgb(Path("decoded-" + std::to_string(entry) + ".png"), decoded);
    ASSERT_GT(Rendered(document, entry, "1920x1080").width, 0);
    char name[32];
    std::snprintf(name, sizeof name, "rendered/entry-%04d.png", entry);
    const std::string from_stream = read(Path("decoded-" + std::to_string(entry) + ".png")),
                      from_render = read(Path(name));
    std::printf("OCR of entry %d: decoded '%s', rendered '%s'\n", entry, from_stream.c_str(), from_render.c_str());
    decoded_errors += errors(from_stream, truths[entry]);
    rendered_errors += errors(from_render, truths[entry]);
    characters += std::strlen(truths[entry]);
  }
  std::printf("OCR: %zu of %zu characters wrong on decoded frames, %zu on renders\n", decoded_errors, characters,
              rendered_errors);
  // Within 2% of the characters: tesseract's reading of a glyph can turn on a pixel of the palette's rounding.
  EXPECT_LE(decoded_errors, rendered_errors + characters / 50);
}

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

TEST_F(DiscExport, EntriesAFormatCannotTimeAreRefusedByIndexAndLeaveNoStream) {
  struct Case {
    const char* what;
    const char* late;       // a start time beyond the format's clock
    std::string arguments;  // after the document
    const char* output;     // what must not exist afterwards
  };
  const Case cases[] = {
      {".sup: 32 bits of 90 kHz", "14:00:00,000 --> 14:00:01,000", "-o " + Path("late.sup"), "late.sup"},
      {"VobSub: 33 bits of 90 kHz", "27:00:00,000 --> 27:00:01,000", "-o " + Path("late.idx"), "late.sub"},
      {"BDN: two-digit hours", "120:00:00,000 --> 120:00:01,000", "--format bdn -o " + Path("bdn"), "bdn/bdn.xml"},
      {"spumux: two-digit hours", "120:00:00,000 --> 120:00:01,000", "--format spumux -o " + Path("spu"),
       "spu/spumux.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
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

namespace orvel::testing {
namespace {

struct InkBox {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool empty() const { return right < left; }
};

InkBox InkOf(const Image& image) {
  InkBox box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.Luma(x, y) <= 40) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Decoded by ffmpeg over a blank video at the tool's default style and place:
// every picture inside the 5% inset, one- and two-line cues ending at the same
// height, and a cue that starts while another shows stacked above it.
TEST_F(DiscExport, DecodedPicturesSitInsideTheSafeAreaAndStack) {
  const std::string document = Document("placed",
                                        "1\n00:00:01,000 --> 00:00:02,000\nOne line\n\n"
                                        "2\n00:00:03,000 --> 00:00:04,000\nTwo lines,\nthe second wider\n\n"
                                        "3\n00:00:05,000 --> 00:00:07,000\nShown first\n\n"
                                        "4\n00:00:06,000 --> 00:00:08,000\nShown second\n",
                                        "--height 11 --shadow off " + std::string(kColors));
  struct Case {
    const char* stream;
    int width, height;
  };
  for (const Case& c : {Case{"placed.sup", 1920, 1080}, Case{"placed.idx", 720, 576}}) {
    SCOPED_TRACE(c.stream);
    const Outcome run = Tool("export " + document + " -o " + Path(c.stream) + " " + kColors + " --canvas " +
                             std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::vector<InkBox> boxes;
    for (const double at : {1.5, 3.5, 5.5, 6.5, 7.5}) {
      boxes.push_back(InkOf(DecodeOverBlank(Path(c.stream), c.width, c.height, at)));
      const InkBox& box = boxes.back();
      ASSERT_FALSE(box.empty()) << at;
      EXPECT_GE(box.left, c.width / 20) << at;
      EXPECT_GE(box.top, c.height / 20) << at;
      EXPECT_LE(box.right, c.width - c.width / 20) << at;
      EXPECT_LE(box.bottom, c.height - c.height / 20) << at;
    }
    // Texts without descenders end on the baseline: the same row, give or take the palette's rounding.
    EXPECT_NEAR(boxes[0].bottom, boxes[1].bottom, 2);
    EXPECT_NEAR(boxes[0].bottom, c.height * 9 / 10, c.height / 50);
    EXPECT_EQ(boxes[2].bottom, boxes[0].bottom);
    // The second keeps its place above the first after the first has gone.
    EXPECT_LT(boxes[4].bottom, boxes[2].top);
    EXPECT_EQ(boxes[3].top, boxes[4].top);
    EXPECT_EQ(boxes[3].bottom, boxes[2].bottom);
  }
}

}  // namespace
}  // namespace orvel::testing
