// Feeds arbitrary bytes to a reading host as a subtitle document, draws every
// entry with the reference engine and writes the presentation graphics of the
// whole document; then reads the stream back segment by segment and decodes
// every object, so that a stream that does not hold together stops the run.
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

// Aborts rather than returning an error, so that the fuzzer records the input as a crash.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken presentation graphics stream: %s\n", what);
  std::abort();
}

// Big-endian: bytes 01 2C give 300. The casts stop a signed char from extending its sign into the
// high bits. The caller must have checked that at + 1 is inside the string.
unsigned Read16(const std::string& s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 8 | static_cast<unsigned char>(s[at + 1]);
}

// Every line of an object's run-length code is exactly its width, and there are
// exactly as many lines as its height.
void DecodeObject(const std::string& object) {
  Require(object.size() >= 7, "object shorter than its header");
  // The 24-bit length does not count its own three bytes, but does count the four of width and
  // height.
  const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(object[0])) << 16 | Read16(object, 1);
  Require(length == object.size() - 3, "object length");
  const unsigned width = Read16(object, 3), height = Read16(object, 5);
  Require(width >= 8 && height >= 8 && width <= kWidth && height <= kHeight, "object size");
  std::size_t at = 7;
  for (unsigned line = 0; line < height; ++line) {
    unsigned x = 0;
    for (;;) {
      Require(at < object.size(), "run-length code cut short");
      const unsigned char byte = static_cast<unsigned char>(object[at++]);
      // A nonzero byte is a single pixel of that colour; zero introduces a run or, when doubled,
      // ends the line.
      if (byte != 0) {
        ++x;
        continue;
      }
      Require(at < object.size(), "run-length code cut short");
      const unsigned char flags = static_cast<unsigned char>(object[at++]);
      if (flags == 0) break;
      // The low six bits hold the run length, and 0x40 adds a further byte below them. The bytes
      // 00 40 A0 make a run of 160, a full line of this canvas in colour 0.
      unsigned run = flags & 0x3F;
      if (flags & 0x40) {
        Require(at < object.size(), "run-length code cut short");
        run = run << 8 | static_cast<unsigned char>(object[at++]);
      }
      // Skips the colour byte of the run. If the data ends before it, the position passes the end
      // and the check at the top of the loop fails.
      if (flags & 0x80) ++at;
      Require(run > 0, "empty run");
      x += run;
    }
    Require(x == width, "line length");
  }
  Require(at == object.size(), "bytes after the last line");
}

// Walks segments of a 13-byte header, with the type at byte 10 and the payload size at 11,
// followed by the payload. An object may span several segments, so its bytes gather in one string
// until the segment flagged as last.
void CheckStream(const std::string& stream) {
  std::string object;
  for (std::size_t at = 0; at < stream.size();) {
    Require(at + 13 <= stream.size() && stream.compare(at, 2, "PG") == 0, "segment header");
    const unsigned type = static_cast<unsigned char>(stream[at + 10]);
    const std::size_t size = Read16(stream, at + 11);
    Require(at + 13 + size <= stream.size(), "segment beyond the stream");
    const std::string payload = stream.substr(at + 13, size);
    // Two leading bytes, then five for each colour: a full palette of 256 takes 1282 bytes.
    if (type == 0x14) Require(size >= 2 && (size - 2) % 5 == 0 && (size - 2) / 5 <= 256, "palette");
    if (type == 0x16) Require(size >= 11 && (size - 11) % 8 == 0, "composition");
    if (type == 0x15) {
      Require(size >= 4, "object segment");
      const unsigned flags = static_cast<unsigned char>(payload[3]);
      // 0x80 marks an object's first segment and 0x40 its last; one segment can carry both. The
      // four bytes before the data are not part of the object.
      if (flags & 0x80) object.clear();
      object += payload.substr(4);
      if (flags & 0x40) DecodeObject(object);
    }
    at += 13 + size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dlopen("libOrvel_Kestrin.so", RTLD_NOW | RTLD_LOCAL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The process id keeps fuzzers running side by side from overwriting each other's document.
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
  // Bounds the drawing and planning that one input can cause.
  count = std::min(count, 32);
  std::vector<tool::disc::EntryTime> times;
  std::vector<tool::disc::Picture> pictures;
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t start = 0, end = 0;
    host.RenderSubtitle(i, pixels.data(), &start, &end);
    // Both lists grow by one for every entry, even if its render failed, because frames refer to
    // pictures by entry index.
    times.push_back({start, end});
    pictures.push_back(tool::disc::CropToDrawn(pixels, kWidth, kHeight, 8));
  }
  const tool::disc::Timeline timeline = tool::disc::PlanFrames(times);
  const tool::disc::FrameRate rate = tool::disc::FrameRateNamed("23.976");
  std::string stream;
  for (std::size_t i = 0; i < timeline.frames.size(); ++i) {
    const tool::disc::Frame& frame = timeline.frames[i];
    Require(frame.start_ms < frame.end_ms && !frame.entries.empty(), "frame without time or entries");
    if (!tool::disc::PgsCanTime(frame)) continue;
    std::vector<tool::disc::Picture> shown;
    for (std::int32_t entry : frame.entries) shown.push_back(pictures[static_cast<std::size_t>(entry)]);
    // The number comes from the frame's index, so a skipped frame leaves a gap: frame 3 passes 6
    // whether or not frame 2 was written.
    stream += tool::disc::PgsDisplaySets(static_cast<std::uint16_t>(2 * i), frame, shown, kWidth, kHeight, rate);
  }
  CheckStream(stream);
  return 0;
}
