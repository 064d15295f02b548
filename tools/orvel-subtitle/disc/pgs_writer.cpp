/*
 * Encodes frames as Blu-ray presentation graphics, a run of "PG" segments. PgsDisplaySets reduces
 * a frame to at most two separate pictures, gives them one palette and writes composition,
 * windows, palette, objects and end in that order. PgsWriter's Encode only builds bytes and
 * changes no state; Append writes them to the output file in call order and Finish commits it.
 * Check has to accept a frame before Encode, because the clock conversion does not test its range.
 */
#include "disc/pgs_writer.h"

#include <algorithm>
#include <cmath>

#include "cues.h"

namespace tool::disc {
namespace {

enum SegmentType : std::uint8_t { kPalette = 0x14, kObject = 0x15, kComposition = 0x16, kWindows = 0x17, kEnd = 0x80 };
// The payload length field of a segment has two bytes.
constexpr std::size_t kMostSegmentBytes = 0xFFFF;
constexpr std::size_t kMostObjectBytes = 0xFFFFFF;             // the object data length has three bytes
// Comes to 47721858 ms, a little over 13 hours and 15 minutes.
constexpr std::int64_t kMostMilliseconds = 0xFFFFFFFFLL / 90;  // the 90 kHz clock has 32 bits here

// These write the highest byte first. Bits above the written width are dropped silently, so
// callers keep values in range.
void Put8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }
void Put16(std::string& out, unsigned value) { Put8(out, value >> 8), Put8(out, value); }
void Put24(std::string& out, unsigned value) { Put8(out, value >> 16), Put16(out, value); }
void Put32(std::string& out, std::uint32_t value) { Put16(out, value >> 16), Put16(out, value); }

// Writes a 13-byte header and then the payload, which must not exceed kMostSegmentBytes or its
// length would be cut to 16 bits. AppendObject splits its data for this reason.
void AppendSegment(std::string& out, SegmentType type, std::uint32_t pts, const std::string& payload) {
  out += "PG";
  Put32(out, pts);
  Put32(out, 0);  // decoding time stamps are not needed to show a stream
  Put8(out, type);
  Put16(out, static_cast<unsigned>(payload.size()));
  out += payload;
}

// Exact, as 1 ms is 90 ticks. The cast wraps for times that PgsCanTime refuses.
std::uint32_t Ticks(std::int64_t ms) { return static_cast<std::uint32_t>(ms * 90); }

// Limited-range YCbCr of a straight-alpha colour: BT.709 for high definition,
// BT.601 for standard definition, as players convert them back.
std::string PaletteEntry(std::uint8_t id, std::uint32_t argb, bool high_definition) {
  const double kr = high_definition ? 0.2126 : 0.299, kb = high_definition ? 0.0722 : 0.114;
  const double r = ((argb >> 16) & 0xFF) / 255.0, g = ((argb >> 8) & 0xFF) / 255.0, b = (argb & 0xFF) / 255.0;
  // Luma goes to 16..235 and chroma to 16..240 around 128, so opaque white gives 235, 128, 128.
  const double y = kr * r + (1 - kr - kb) * g + kb * b;
  auto level = [](double value) { return static_cast<unsigned>(std::clamp(std::lround(value), 0L, 255L)); };
  std::string out;
  Put8(out, id);
  Put8(out, level(16 + 219 * y));
  // Red difference comes before blue. The divisor scales r - y to at most one half either way:
  // pure red gives 128 + 112 = 240 under both standards.
  Put8(out, level(128 + 224 * (r - y) / (2 * (1 - kr))));
  Put8(out, level(128 + 224 * (b - y) / (2 * (1 - kb))));
  Put8(out, argb >> 24);
  return out;
}

// With no boxes this is the composition that clears the screen.
std::string Composition(std::int32_t width, std::int32_t height, const FrameRate& rate, std::uint16_t number,
                        bool epoch_start, const std::vector<Box>& boxes) {
  std::string out;
  Put16(out, static_cast<unsigned>(width)), Put16(out, static_cast<unsigned>(height));
  Put8(out, rate.pgs_code);
  Put16(out, number);
  Put8(out, epoch_start ? 0x80 : 0x00);
  Put8(out, 0);  // not a palette-only update
  Put8(out, 0);  // palette 0
  Put8(out, static_cast<unsigned>(boxes.size()));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    Put16(out, static_cast<unsigned>(i));  // object i in window i
    Put8(out, static_cast<unsigned>(i));
    Put8(out, 0);  // not cropped, not forced
    Put16(out, static_cast<unsigned>(boxes[i].x)), Put16(out, static_cast<unsigned>(boxes[i].y));
  }
  return out;
}

// Window i has exactly the box of object i, matching the pairing that Composition writes.
std::string Windows(const std::vector<Box>& boxes) {
  std::string out;
  Put8(out, static_cast<unsigned>(boxes.size()));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    Put8(out, static_cast<unsigned>(i));
    Put16(out, static_cast<unsigned>(boxes[i].x)), Put16(out, static_cast<unsigned>(boxes[i].y));
    Put16(out, static_cast<unsigned>(boxes[i].width)), Put16(out, static_cast<unsigned>(boxes[i].height));
  }
  return out;
}

void AppendObject(std::string& out, std::uint32_t pts, std::uint16_t id, const IndexedPicture& picture,
                  const Frame& frame) {
  std::string data;
  for (std::int32_t y = 0; y < picture.box.height; ++y) {
    AppendPgsRunLengths(data, picture.indices.data() + static_cast<std::size_t>(y) * picture.box.width,
                        picture.box.width);
  }
  // The length field also counts the four bytes of width and height, so they are included in the
  // limit.
  if (data.size() + 4 > kMostObjectBytes) {
    throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its picture codes to " +
                    std::to_string(data.size()) + " bytes, more than a presentation graphics object holds");
  }
  std::string object;
  Put24(object, static_cast<unsigned>(data.size() + 4));
  Put16(object, static_cast<unsigned>(picture.box.width)), Put16(object, static_cast<unsigned>(picture.box.height));
  object += data;
  // Split across segments: each carries the object id, version and sequence flags.
  constexpr std::size_t kPerSegment = kMostSegmentBytes - 4;
  // An object of 70000 bytes, header included, becomes pieces of 65531 and 4469 bytes flagged 0x80
  // (first) and 0x40 (last). One that fits a single segment carries both, 0xC0. The append takes
  // just what is left for the last piece.
  for (std::size_t offset = 0; offset < object.size(); offset += kPerSegment) {
    std::string segment;
    Put16(segment, id);
    Put8(segment, 0);
    const bool first = offset == 0, last = offset + kPerSegment >= object.size();
    Put8(segment, (first ? 0x80 : 0) | (last ? 0x40 : 0));
    segment.append(object, offset, kPerSegment);
    AppendSegment(out, kObject, pts, segment);
  }
}

}  // namespace

// Two pixels of colour 5 are written as 05 05, ten as 00 8A 05 and 300 as 00 C1 2C 05; a hundred
// of colour 0 are 00 40 64. Runs stop at 16383 because the long form has 14 bits for the length; a
// longer one continues as a new run.
void AppendPgsRunLengths(std::string& out, const std::uint8_t* row, std::int32_t width) {
  for (std::int32_t x = 0; x < width;) {
    const std::uint8_t colour = row[x];
    std::int32_t run = 1;
    while (x + run < width && row[x + run] == colour && run < 16383) ++run;
    x += run;
    // One or two pixels are shorter as plain bytes than as a three-byte code. Colour 0 cannot be
    // written plainly, because a zero byte introduces a code.
    if (colour != 0 && run < 3) {
      out.append(static_cast<std::size_t>(run), static_cast<char>(colour));
      continue;
    }
    Put8(out, 0);
    const unsigned flags = (colour != 0 ? 0x80 : 0) | (run >= 64 ? 0x40 : 0);
    if (run >= 64)
      Put16(out, flags << 8 | static_cast<unsigned>(run));
    else
      Put8(out, flags | static_cast<unsigned>(run));
    if (colour != 0) Put8(out, colour);
  }
  // Cannot be mistaken for a run, as runs have a length of at least 1.
  Put16(out, 0);  // end of line
}

std::string PgsDisplaySets(std::uint16_t composition, const Frame& frame, const std::vector<Picture>& pictures,
                           std::int32_t width, std::int32_t height, const FrameRate& rate) {
  // Empty pictures are dropped and overlapping ones merged, so positions in shown need not match
  // frame.entries.
  const std::vector<Picture> shown = Separate(pictures, kPgsMostObjects);
  std::vector<Box> boxes;
  for (const Picture& picture : shown) boxes.push_back(picture.box);
  std::string out;
  const std::uint32_t start = Ticks(frame.start_ms);
  // Names the same windows as the frame's own display set but puts no object in them.
  auto clearing = [&](std::uint32_t at, std::uint16_t number) {
    AppendSegment(out, kComposition, at, Composition(width, height, rate, number, false, {}));
    AppendSegment(out, kWindows, at, Windows(boxes));
    AppendSegment(out, kEnd, at, "");
  };
  // No second clearing is needed at the frame's end, even with cleared_after set, as the screen is
  // already empty.
  if (shown.empty()) {
    // Nothing drawn: the screen is cleared for the frame's time.
    clearing(start, composition);
    return out;
  }
  Palette palette;
  // All objects are quantised together because they share palette 0; 256 is what a one-byte index
  // can address.
  const std::vector<IndexedPicture> indexed = Quantise(shown, 256, palette);
  AppendSegment(out, kComposition, start, Composition(width, height, rate, composition, true, boxes));
  AppendSegment(out, kWindows, start, Windows(boxes));
  std::string entries;
  Put16(entries, 0);  // palette 0, version 0
  for (std::size_t i = 0; i < palette.colours.size(); ++i) {
    // Canvases up to 576 lines use the standard-definition matrix, taller ones BT.709.
    entries += PaletteEntry(static_cast<std::uint8_t>(i), palette.colours[i], height > 576);
  }
  // 256 entries of five bytes and the two leading bytes make 1282, well within one segment.
  AppendSegment(out, kPalette, start, entries);
  for (std::size_t i = 0; i < indexed.size(); ++i)
    AppendObject(out, start, static_cast<std::uint16_t>(i), indexed[i], frame);
  AppendSegment(out, kEnd, start, "");
  // Takes the odd number that Encode leaves free after each frame's even one.
  if (frame.cleared_after) clearing(Ticks(frame.end_ms), static_cast<std::uint16_t>(composition + 1));
  return out;
}

PgsWriter::PgsWriter(const std::string& path, std::int32_t width, std::int32_t height, FrameRate rate)
    : file_(path), width_(width), height_(height), rate_(std::move(rate)) {}

// Tests only the start against zero and the end against the limit, and so relies on the start not
// being after the end.
bool PgsCanTime(const Frame& frame) { return frame.start_ms >= 0 && frame.end_ms <= kMostMilliseconds; }

// The message names the first entry, so a refused frame must have at least one.
void PgsWriter::Check(const Frame& frame) const {
  if (PgsCanTime(frame)) return;
  throw WorkError("entry " + std::to_string(frame.entries.front()) +
                  ": its times leave the presentation graphics clock (0 to " + std::to_string(kMostMilliseconds) +
                  " ms)");
}

std::string PgsWriter::Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const {
  // Two composition numbers a frame: its display set and its clearing one.
  return PgsDisplaySets(static_cast<std::uint16_t>(frame_index * 2), frame, pictures, width_, height_, rate_);
}

void PgsWriter::Append(std::size_t, const Frame&, std::string encoded) { file_.Write(encoded); }

void PgsWriter::Finish() { file_.Commit(); }

}  // namespace tool::disc
