// What the disc export tests share: the tool and the shell, PNG reading and
// comparison, the entries of every script, the presentation graphics decoder
// model and display sets, and the fixture that decodes streams with ffmpeg.
#pragma once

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

using Outcome = CommandRun;

inline Outcome Shell(const std::string& command) { return RunCommand(command); }
inline Outcome Tool(const std::string& arguments) { return RunTool(arguments); }

inline std::vector<std::string> Lines(const std::string& text) {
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

inline Image ReadPng(const std::string& path) {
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

inline void WritePngRgb(const std::string& path, const Image& picture) {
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

inline Likeness Compare(const Image& decoded, const Image& rendered) {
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
inline constexpr const char* kScripts =
    "1\n00:00:01,001 --> 00:00:02,503\nTwo lines\nof text\n\n"
    "2\n00:00:03,000 --> 00:00:04,250\nCaf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me\n\n"
    "3\n00:00:05,011 --> 00:00:06,000\n\xE5\xAD\x97\xE5\xB9\x95\xE6\xB5\x8B\xE8\xAF\x95\n\n"
    "4\n00:00:06,000 --> 00:00:07,999\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\n";
struct Timing {
  long long start_ms, end_ms;
};
inline const std::vector<Timing> kScriptTimes = {{1001, 2503}, {3000, 4250}, {5011, 6000}, {6000, 7999}};
inline constexpr const char* kColors = "--colors '#FFFF40,#000000,#2040C0'";

// The default rate, 24000/1001 frames a second: a time's nearest frame, and
// that frame's start on the 90 kHz clock and in microseconds as ffprobe shows it.
inline long long FrameOf(long long ms) { return (2 * ms * 24000 + 1001000) / 2002000; }
inline long long FrameTicks(long long frame) { return (2 * frame * 90000 * 1001 + 24000) / 48000; }
inline long long GridMicroseconds(long long ms) { return (FrameTicks(FrameOf(ms)) * 1000 + 45) / 90; }

// What the decoder model's check finds in a stream written at the default rate.
inline std::vector<std::string> ModelViolations(const std::string& stream) {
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
inline std::ostream& operator<<(std::ostream& out, const DisplaySet& set) {
  return out << "{" << set.pts << ", " << set.state << ", " << set.objects << "}";
}
inline std::vector<DisplaySet> DisplaySets(const std::string& bytes) {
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

}  // namespace orvel::testing
