// Presentation graphics (.sup) from the command-line tool: read back by ffprobe
// and ffmpeg, checked by the decoder model, read by tesseract on decoded frames.
#include "tools/disc_export_fixture.h"

namespace orvel::testing {
namespace {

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
