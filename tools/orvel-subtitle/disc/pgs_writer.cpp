#include "disc/pgs_writer.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "cues.h"

namespace tool::disc {
namespace {

enum SegmentType : std::uint8_t { kPalette = 0x14, kObject = 0x15, kComposition = 0x16, kWindows = 0x17, kEnd = 0x80 };
constexpr std::size_t kMostSegmentBytes = 0xFFFF;
constexpr std::int64_t kMostTicks = 0xFFFFFFFFLL;
constexpr std::int64_t kMostMilliseconds = kMostTicks / 90;

void Put8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }
void Put16(std::string& out, unsigned value) { Put8(out, value >> 8), Put8(out, value); }
void Put24(std::string& out, unsigned value) { Put8(out, value >> 16), Put16(out, value); }
void Put32(std::string& out, std::uint32_t value) { Put16(out, value >> 16), Put16(out, value); }
std::uint32_t Get32(const std::string& s, std::size_t& at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(s[at++]);
  return value;
}

void AppendSegment(std::string& out, SegmentType type, std::int64_t pts, std::int64_t dts, const std::string& payload) {
  out += "PG";
  Put32(out, static_cast<std::uint32_t>(pts));
  Put32(out, static_cast<std::uint32_t>(dts));
  Put8(out, type);
  Put16(out, static_cast<unsigned>(payload.size()));
  out += payload;
}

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

std::string EntryList(const std::vector<std::int32_t>& entries) {
  std::string out = entries.size() == 1 ? "entry " : "entries ";
  for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? ", " : "") + std::to_string(entries[i]);
  return out;
}

bool Contains(const Box& outer, const Box& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

std::string Serialised(const PgsCoded& coded) {
  std::string out;
  Put8(out, static_cast<unsigned>(coded.objects.size()));
  for (const PgsCoded::Object& object : coded.objects) {
    for (std::int32_t value : {object.box.x, object.box.y, object.box.width, object.box.height}) {
      Put32(out, static_cast<std::uint32_t>(value));
    }
    Put32(out, static_cast<std::uint32_t>(object.data.size()));
    out += object.data;
  }
  return out + coded.palette;
}

PgsCoded Deserialised(const std::string& bytes) {
  PgsCoded coded;
  std::size_t at = 0;
  const unsigned count = static_cast<unsigned char>(bytes[at++]);
  for (unsigned i = 0; i < count; ++i) {
    PgsCoded::Object object;
    object.box.x = static_cast<std::int32_t>(Get32(bytes, at)),
    object.box.y = static_cast<std::int32_t>(Get32(bytes, at));
    object.box.width = static_cast<std::int32_t>(Get32(bytes, at));
    object.box.height = static_cast<std::int32_t>(Get32(bytes, at));
    const std::size_t size = Get32(bytes, at);
    object.data = bytes.substr(at, size);
    at += size;
    coded.objects.push_back(std::move(object));
  }
  coded.palette = bytes.substr(at);
  return coded;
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

// Tests only the start against zero and the end against the limit, and so relies on the start not
// being after the end.
bool PgsCanTime(const Frame& frame) { return frame.start_ms >= 0 && frame.end_ms <= kMostMilliseconds; }

PgsCoded PgsCode(const Frame& frame, const std::vector<Picture>& pictures, const StyleColours& colours,
                 std::int32_t height) {
  const std::vector<Picture> shown = Separate(pictures, kPgsMostObjects);
  PgsCoded coded;
  if (shown.empty()) return coded;
  Palette palette;
  const std::vector<IndexedPicture> indexed = Quantise(shown, colours, palette);
  for (std::size_t i = 0; i < palette.colours.size(); ++i) {
    coded.palette += PaletteEntry(static_cast<std::uint8_t>(i), palette.colours[i], height > 576);
  }
  std::size_t total = 0;
  for (const IndexedPicture& picture : indexed) {
    PgsCoded::Object object{picture.box, {}};
    Put16(object.data, static_cast<unsigned>(picture.box.width)),
        Put16(object.data, static_cast<unsigned>(picture.box.height));
    object.data.reserve(picture.indices.size() / 4);
    for (std::int32_t y = 0; y < picture.box.height; ++y) {
      AppendPgsRunLengths(object.data, picture.indices.data() + static_cast<std::size_t>(y) * picture.box.width,
                          picture.box.width);
    }
    total += object.data.size();
    coded.objects.push_back(std::move(object));
  }
  if (total > kPgsCodedDataBuffer - 64) {
    throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its pictures code to " +
                    std::to_string(total) + " bytes, more than a player's coded data buffer holds (" +
                    std::to_string(kPgsCodedDataBuffer) + ")");
  }
  return coded;
}

void PgsFrameGrid(Timeline& timeline, const FrameRate& rate,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& frames) {
  std::vector<Frame> kept;
  frames.clear();
  const std::size_t count = timeline.frames.size();
  std::int64_t previous_end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Frame& frame = timeline.frames[i];
    const std::int64_t first = std::max(FrameAt(frame.start_ms, rate), kept.empty() ? 0 : previous_end);
    std::int64_t last = FrameAt(frame.end_ms, rate);
    // A frame shorter than a video frame shows for one, if the next leaves room.
    const std::int64_t next = i + 1 < count ? FrameAt(timeline.frames[i + 1].start_ms, rate) : first + 1;
    if (last <= first) last = std::min(first + 1, std::max(next, first));
    if (last <= first) {
      timeline.notes.push_back(EntryList(frame.entries) + ": the piece from " + std::to_string(frame.start_ms) +
                               " to " + std::to_string(frame.end_ms) +
                               " ms falls between two video frames and is left out");
      continue;
    }
    if (!kept.empty()) kept.back().cleared_after = frames.back().second != first;
    kept.push_back(frame);
    frames.emplace_back(first, last);
    previous_end = last;
  }
  if (!kept.empty()) kept.back().cleared_after = true;
  timeline.frames = std::move(kept);
}

PgsStream::PgsStream(std::int32_t width, std::int32_t height, FrameRate rate,
                     std::function<void(const std::string&)> write)
    : width_(width), height_(height), rate_(std::move(rate)), write_(std::move(write)) {}

std::int64_t PgsStream::Ticks(std::int64_t frame) const {
  return PgsFrameTicks(frame, rate_.numerator, rate_.denominator);
}

std::string PgsStream::Clock(std::int64_t frame) const { return PgsClock(Ticks(frame)); }

// The objects' boxes, grown to the canvas's width and by a quarter of their
// height each way (tall and roomy ones upwards by one and a half times and once
// it, room for a line more), so that the cues after them in the epoch fit
// too; as they are where grown ones would overlap.
std::vector<Box> PgsStream::NewWindows(const PgsCoded& coded, Mode mode) const {
  std::vector<Box> grown, tight;
  for (const PgsCoded::Object& object : coded.objects) {
    const Box& b = object.box;
    tight.push_back(b);
    const std::int32_t margin = b.height / 4;
    const std::int32_t rise = mode == Mode::kTallEpochStart    ? b.height * 3 / 2
                              : mode == Mode::kRoomyEpochStart ? b.height
                                                               : margin;
    const std::int32_t top = std::max(0, b.y - rise);
    grown.push_back({0, top, width_, std::min(height_, b.bottom() + margin) - top});
  }
  for (std::size_t a = 0; a < grown.size(); ++a) {
    for (std::size_t b = a + 1; b < grown.size(); ++b) {
      if (grown[a].Intersects(grown[b])) return tight;
    }
  }
  return grown;
}

bool PgsStream::FitsEpoch(const PgsCoded& coded) const {
  if (!in_epoch_ || epoch_objects_ + coded.objects.size() > kPgsMostEpochObjects) return false;
  std::int64_t bytes = epoch_object_bytes_;
  for (const PgsCoded::Object& object : coded.objects) {
    bytes += std::int64_t{object.box.width} * object.box.height;
    if (std::none_of(windows_.begin(), windows_.end(), [&](const Box& w) { return Contains(w, object.box); })) {
      return false;
    }
  }
  return bytes <= kPgsObjectBuffer;
}

std::int64_t PgsStream::DecodeTicks(Mode mode, const PgsCoded* coded) const {
  std::vector<Box> boxes;
  if (coded != nullptr) {
    for (const PgsCoded::Object& object : coded->objects) boxes.push_back(object.box);
  }
  const bool epoch_start = IsEpochStart(mode);
  const std::vector<Box> windows = epoch_start ? NewWindows(*coded, mode) : windows_;
  return PgsDecodeTimeOf(epoch_start, width_, height_, windows, boxes).total();
}

bool PgsStream::ChooseMode(std::int64_t frame, std::int64_t after, const PgsCoded& coded, Mode& mode) const {
  // Larger windows only where a cue like this one could still follow in them a frame later.
  std::vector<Box> boxes;
  for (const PgsCoded::Object& object : coded.objects) boxes.push_back(object.box);
  for (const Mode epoch_start : {Mode::kTallEpochStart, Mode::kRoomyEpochStart, Mode::kEpochStart}) {
    if (epoch_start != Mode::kEpochStart &&
        PgsDecodeTimeOf(false, width_, height_, NewWindows(coded, epoch_start), boxes).total() >
            Ticks(frame + 1) - Ticks(frame)) {
      continue;
    }
    if (Ticks(frame) - DecodeTicks(epoch_start, &coded) >= after) {
      mode = epoch_start;
      return true;
    }
  }
  if (FitsEpoch(coded) && Ticks(frame) - DecodeTicks(Mode::kAcquisition, &coded) >= after) {
    mode = Mode::kAcquisition;
    return true;
  }
  return false;
}

std::int64_t PgsStream::EarliestClear(std::int64_t frame) const {
  const std::int64_t ticks = DecodeTicks(Mode::kClear, nullptr);
  while (Ticks(frame) - ticks < last_pts_) ++frame;
  return frame;
}

void PgsStream::Show(std::int64_t first, std::int64_t last, bool cleared_after,
                     const std::vector<std::int32_t>& entries, const PgsCoded& coded) {
  if (coded.objects.empty()) {
    // Nothing drawn: what was shown goes at this frame's start.
    if (!clear_pending_ && last_pts_ >= 0) clear_pending_ = true, clear_frame_ = first;
    return;
  }
  const std::int64_t start_after = std::max<std::int64_t>(last_pts_, 0);
  Mode mode = Mode::kEpochStart;
  bool shown = false;
  if (clear_pending_) {
    const std::int64_t clear = EarliestClear(clear_frame_);
    // Cleared as planned, then shown on time.
    if (clear == clear_frame_ && clear < first && ChooseMode(first, Ticks(clear), coded, mode)) {
      Write(clear, Mode::kClear, nullptr);
      Write(first, mode, &coded);
      shown = true;
    } else if (ChooseMode(first, start_after, coded, mode)) {
      notes_.push_back(EntryList(shown_entries_) + ": shown until " + Clock(first) + ", " +
                       std::to_string(first - clear_frame_) + " frame(s) longer, where " + EntryList(entries) +
                       " starts: no time to clear the screen and decode between them");
      Write(first, mode, &coded);
      shown = true;
    } else {
      for (std::int64_t frame = first + 1; frame < last && !shown; ++frame) {
        if (clear < frame && ChooseMode(frame, Ticks(clear), coded, mode)) {
          Write(clear, Mode::kClear, nullptr);
        } else if (!ChooseMode(frame, start_after, coded, mode)) {
          continue;
        }
        notes_.push_back(EntryList(entries) + ": shown from " + Clock(frame) + ", " + std::to_string(frame - first) +
                         " frame(s) late: the decoder needs the time");
        Write(frame, mode, &coded);
        shown = true;
      }
    }
    if (!shown) Write(clear, Mode::kClear, nullptr);
    clear_pending_ = false;
  } else {
    for (std::int64_t frame = first; frame < last && !shown; ++frame) {
      if (!ChooseMode(frame, start_after, coded, mode)) continue;
      if (frame > first) {
        notes_.push_back(EntryList(entries) + ": shown from " + Clock(frame) + ", " + std::to_string(frame - first) +
                         " frame(s) late: the decoder needs the time");
      }
      Write(frame, mode, &coded);
      shown = true;
    }
  }
  if (!shown) {
    notes_.push_back(EntryList(entries) + ": not shown from " + Clock(first) + " to " + Clock(last) +
                     ": too short for the decoder");
    // What was on screen before stays until this piece ends.
    if (cleared_after && last_pts_ >= 0 && !shown_entries_.empty()) clear_pending_ = true, clear_frame_ = last;
    return;
  }
  shown_entries_ = entries;
  if (cleared_after) clear_pending_ = true, clear_frame_ = last;
}

void PgsStream::Finish() {
  if (clear_pending_) Write(EarliestClear(clear_frame_), Mode::kClear, nullptr);
  clear_pending_ = false;
}

void PgsStream::Write(std::int64_t frame, Mode mode, const PgsCoded* coded) {
  const std::int64_t pts = Ticks(frame);
  if (pts > kMostTicks) throw WorkError("a display set at " + Clock(frame) + " leaves the presentation graphics clock");
  const bool epoch_start = IsEpochStart(mode);
  if (epoch_start) {
    windows_ = NewWindows(*coded, mode);
    in_epoch_ = true;
    epoch_objects_ = 0, epoch_object_bytes_ = 0, palette_version_ = 0;
  } else if (mode == Mode::kAcquisition) {
    ++palette_version_;
  }
  std::vector<Box> boxes;
  if (coded != nullptr) {
    for (const PgsCoded::Object& object : coded->objects) boxes.push_back(object.box);
  }
  const PgsDecodeTime decode = PgsDecodeTimeOf(epoch_start, width_, height_, windows_, boxes);
  const std::int64_t dts = pts - decode.total();
  std::string out;

  std::string composition;
  Put16(composition, static_cast<unsigned>(width_)), Put16(composition, static_cast<unsigned>(height_));
  Put8(composition, rate_.pgs_code);
  Put16(composition, number_++);
  Put8(composition, epoch_start ? 0x80 : mode == Mode::kAcquisition ? 0x40 : 0x00);
  Put8(composition, 0);  // not a palette-only update
  Put8(composition, 0);  // palette 0
  Put8(composition, static_cast<unsigned>(boxes.size()));
  const std::size_t first_id = epoch_objects_;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto window =
        std::find_if(windows_.begin(), windows_.end(), [&](const Box& w) { return Contains(w, boxes[i]); });
    Put16(composition, static_cast<unsigned>(first_id + i));
    Put8(composition, static_cast<unsigned>(window - windows_.begin()));
    Put8(composition, 0);  // not cropped, not forced
    Put16(composition, static_cast<unsigned>(boxes[i].x)), Put16(composition, static_cast<unsigned>(boxes[i].y));
  }
  AppendSegment(out, kComposition, pts, dts, composition);

  std::string windows;
  Put8(windows, static_cast<unsigned>(windows_.size()));
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    Put8(windows, static_cast<unsigned>(i));
    Put16(windows, static_cast<unsigned>(windows_[i].x)), Put16(windows, static_cast<unsigned>(windows_[i].y));
    Put16(windows, static_cast<unsigned>(windows_[i].width)), Put16(windows, static_cast<unsigned>(windows_[i].height));
  }
  std::int64_t at = dts + decode.clear;
  AppendSegment(out, kWindows, at, dts, windows);
  if (coded != nullptr) {
    std::string palette;
    Put8(palette, 0), Put8(palette, palette_version_);
    AppendSegment(out, kPalette, at, at, palette + coded->palette);
    for (std::size_t i = 0; i < coded->objects.size(); ++i) {
      const PgsCoded::Object& object = coded->objects[i];
      const std::int64_t decoded = at + decode.objects[i];
      std::string whole;
      Put24(whole, static_cast<unsigned>(object.data.size()));
      whole += object.data;
      // Split across segments: each carries the object id, version and sequence flags.
      constexpr std::size_t kPerSegment = kMostSegmentBytes - 4;
      for (std::size_t offset = 0; offset < whole.size(); offset += kPerSegment) {
        std::string segment;
        Put16(segment, static_cast<unsigned>(first_id + i));
        Put8(segment, 0);
        const bool first = offset == 0, last = offset + kPerSegment >= whole.size();
        Put8(segment, (first ? 0x80 : 0) | (last ? 0x40 : 0));
        segment.append(whole, offset, kPerSegment);
        AppendSegment(out, kObject, decoded, at, segment);
      }
      at = decoded;
      ++epoch_objects_;
      epoch_object_bytes_ += std::int64_t{object.box.width} * object.box.height;
    }
  }
  AppendSegment(out, kEnd, at, at, "");
  last_pts_ = pts;
  write_(out);
}

PgsWriter::PgsWriter(const std::string& path, std::int32_t width, std::int32_t height, FrameRate rate,
                     StyleColours colours)
    : file_(path),
      width_(width),
      height_(height),
      rate_(rate),
      colours_(colours),
      check_(rate.numerator, rate.denominator),
      stream_(width, height, rate, [this](const std::string& bytes) {
        check_.Feed(bytes);
        file_.Write(bytes);
      }) {}

void PgsWriter::Plan(Timeline& timeline) { PgsFrameGrid(timeline, rate_, frames_); }

// The message names the first entry, so a refused frame must have at least one.
void PgsWriter::Check(const Frame& frame) const {
  if (PgsCanTime(frame)) return;
  throw WorkError("entry " + std::to_string(frame.entries.front()) +
                  ": its times leave the presentation graphics clock (0 to " + std::to_string(kMostMilliseconds) +
                  " ms)");
}

std::string PgsWriter::Encode(std::size_t, const Frame& frame, std::vector<Picture> pictures) const {
  return Serialised(PgsCode(frame, pictures, colours_, height_));
}

void PgsWriter::Append(std::size_t frame_index, const Frame& frame, std::string encoded) {
  const auto [first, last] = frames_[frame_index];
  stream_.Show(first, last, frame.cleared_after, frame.entries, Deserialised(encoded));
}

void PgsWriter::Finish() {
  stream_.Finish();
  for (const std::string& note : stream_.notes()) std::cerr << file_.path() << ": " << note << "\n";
  const std::vector<std::string> violations = check_.Finish();
  if (!violations.empty()) {
    std::string text = file_.path() + ": the stream breaks the decoder model in " + std::to_string(check_.count()) +
                       " place(s), not written:";
    for (const std::string& violation : violations) text += "\n  " + violation;
    throw WorkError(text);
  }
  file_.Commit();
}

}  // namespace tool::disc
