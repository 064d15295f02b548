// Feeds arbitrary bytes to a reading host as a subtitle document, draws every
// entry with the reference engine and writes the presentation graphics of the
// whole document; the decoder model's check reads the stream back, so that a
// stream that does not hold together, or one a player could not decode in
// time, stops the run.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cues.h"
#include "disc/pgs_writer.h"
#include "host/subtitle_host.h"

namespace {

constexpr std::int32_t kWidth = 160, kHeight = 90;

void Require(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "broken presentation graphics stream: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_LOCAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/orvel-pgs-fuzz-" + std::to_string(getpid()) + ".xml";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  orvel::Orvel_Subtitle host;
  host.SetCanvasSize(kWidth, kHeight, 0);
  host.SetRenderColors(0x00FFFFFF, 0, 0x00000000);
  host.LoadFromFileA(path.c_str());
  std::int32_t count = 0;
  if (host.GetSubtitleCount(&count) != S_OK) count = 0;
  count = std::min(count, 32);
  std::vector<tool::disc::EntryTime> times;
  std::vector<tool::disc::Picture> pictures;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t start = 0, end = 0;
    host.RenderSubtitle(i, pixels.data(), &start, &end);
    times.push_back({start, end});
    pictures.push_back(tool::disc::CropToDrawn(pixels, kWidth, kHeight, 8));
  }
  tool::disc::Timeline timeline = tool::disc::PlanFrames(times);
  // As the tool does, frames the clock cannot hold stop the work before they are put on the frame grid.
  for (const tool::disc::Frame& frame : timeline.frames) {
    if (!tool::disc::PgsCanTime(frame)) return 0;
  }
  const tool::disc::FrameRate rate = tool::disc::FrameRateNamed("23.976");
  std::vector<std::pair<std::int64_t, std::int64_t>> grid;
  tool::disc::PgsFrameGrid(timeline, rate, grid);
  tool::disc::PgsModelCheck check(rate.numerator, rate.denominator);
  tool::disc::PgsStream stream(kWidth, kHeight, rate, [&](const std::string& bytes) { check.Feed(bytes); });
  const tool::disc::StyleColours colours{0xFFFFFFFF, 0xFF000000, 0x80000000};
  for (std::size_t i = 0; i < timeline.frames.size(); ++i) {
    const tool::disc::Frame& frame = timeline.frames[i];
    Require(frame.start_ms < frame.end_ms && !frame.entries.empty(), "frame without time or entries");
    std::vector<tool::disc::Picture> shown;
    for (std::int32_t entry : frame.entries) shown.push_back(pictures[static_cast<std::size_t>(entry)]);
    stream.Show(grid[i].first, grid[i].second, frame.cleared_after, frame.entries,
                tool::disc::PgsCode(frame, shown, colours, kHeight));
  }
  stream.Finish();
  const std::vector<std::string> violations = check.Finish();
  Require(violations.empty(), violations.empty() ? "" : violations.front());
  return 0;
}
