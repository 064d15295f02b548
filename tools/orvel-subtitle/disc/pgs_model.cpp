#include "disc/pgs_model.h"

#include <algorithm>
#include <cstdio>

namespace tool::disc {
namespace {

enum SegmentType : std::uint8_t { kPalette = 0x14, kObject = 0x15, kComposition = 0x16, kWindows = 0x17, kEnd = 0x80 };
constexpr std::size_t kKeptViolations = 20;

std::int64_t CeilDivide(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

unsigned Byte(const std::string& s, std::size_t at) { return static_cast<unsigned char>(s[at]); }
unsigned Read16(const std::string& s, std::size_t at) { return Byte(s, at) << 8 | Byte(s, at + 1); }
std::uint32_t Read32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(Read16(s, at)) << 16 | Read16(s, at + 2);
}

// Empty when every line of the code is `width` pixels and there are `height` lines.
std::string RunLengthFault(const std::string& data, std::size_t at, std::int64_t width, std::int64_t height) {
  for (std::int64_t line = 0; line < height; ++line) {
    std::int64_t x = 0;
    for (;;) {
      if (at >= data.size()) return "run-length code cut short in line " + std::to_string(line);
      const unsigned byte = Byte(data, at++);
      if (byte != 0) {
        ++x;
        continue;
      }
      if (at >= data.size()) return "run-length code cut short in line " + std::to_string(line);
      const unsigned flags = Byte(data, at++);
      if (flags == 0) break;
      std::int64_t run = flags & 0x3F;
      if (flags & 0x40) {
        if (at >= data.size()) return "run-length code cut short in line " + std::to_string(line);
        run = run << 8 | Byte(data, at++);
      }
      if (flags & 0x80) ++at;
      if (run == 0) return "a run of no pixels in line " + std::to_string(line);
      x += run;
    }
    if (x != width) {
      return "line " + std::to_string(line) + " is " + std::to_string(x) + " pixels, not " + std::to_string(width);
    }
  }
  if (at != data.size()) return std::to_string(data.size() - at) + " bytes after the last line";
  return "";
}

}  // namespace

std::int64_t PgsObjectDecodeTicks(std::int64_t pixels) {
  return CeilDivide(kPgsTicksPerSecond * 8 * pixels, 128'000'000);
}
std::int64_t PgsPlaneTicks(std::int64_t pixels) { return CeilDivide(kPgsTicksPerSecond * 8 * pixels, 256'000'000); }

std::int64_t PgsDecodeTime::total() const {
  std::int64_t sum = clear + write;
  for (std::int64_t object : objects) sum += object;
  return sum;
}

PgsDecodeTime PgsDecodeTimeOf(bool epoch_start, std::int32_t width, std::int32_t height,
                              const std::vector<Box>& windows, const std::vector<Box>& objects) {
  PgsDecodeTime time;
  std::int64_t window_pixels = 0;
  for (const Box& window : windows) window_pixels += PgsPlaneTicks(std::int64_t{window.width} * window.height);
  time.clear = epoch_start ? PgsPlaneTicks(std::int64_t{width} * height) : window_pixels;
  for (const Box& object : objects)
    time.objects.push_back(PgsObjectDecodeTicks(std::int64_t{object.width} * object.height));
  time.write = objects.empty() ? 0 : window_pixels;
  return time;
}

std::int64_t PgsFrameTicks(std::int64_t frame, std::int64_t numerator, std::int64_t denominator) {
  return (2 * frame * kPgsTicksPerSecond * denominator + numerator) / (2 * numerator);
}

std::int64_t PgsFrameNear(std::int64_t ticks, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t unit = kPgsTicksPerSecond * denominator;
  return (2 * ticks * numerator + unit) / (2 * unit);
}

std::string PgsClock(std::int64_t ticks) {
  const std::int64_t ms = ticks / 90;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

PgsModelCheck::PgsModelCheck(std::int64_t frame_numerator, std::int64_t frame_denominator)
    : numerator_(frame_numerator), denominator_(frame_denominator) {}

void PgsModelCheck::Fail(const std::string& what) {
  ++count_;
  if (violations_.size() >= kKeptViolations) return;
  std::string where = "display set " + std::to_string(sets_);
  if (!set_.empty()) where += " at " + PgsClock(set_.front().pts) + " (PTS " + std::to_string(set_.front().pts) + ")";
  violations_.push_back(where + ": " + what);
}

void PgsModelCheck::Feed(const std::string& bytes) {
  pending_ += bytes;
  std::size_t at = 0;
  while (pending_.size() - at >= 13) {
    if (pending_.compare(at, 2, "PG") != 0) {
      Fail("a segment does not start with PG (byte " + std::to_string(at) + " of what was left)");
      pending_.clear();
      return;
    }
    const std::size_t size = Read16(pending_, at + 11);
    if (pending_.size() - at < 13 + size) break;
    Take({Read32(pending_, at + 2), Read32(pending_, at + 6), static_cast<std::uint8_t>(Byte(pending_, at + 10)),
          pending_.substr(at + 13, size)});
    at += 13 + size;
  }
  pending_.erase(0, at);
}

void PgsModelCheck::Take(const Segment& segment) {
  if (!in_set_) {
    if (segment.type != kComposition) {
      Fail("a segment of type " + std::to_string(segment.type) + " outside a display set");
      return;
    }
    in_set_ = true;
    set_.clear();
  }
  set_.push_back(segment);
  if (segment.dts > segment.pts) Fail("a segment's DTS " + std::to_string(segment.dts) + " is after its PTS");
  if (std::int64_t{segment.pts} - segment.dts > kPgsMostDecodeTicks) {
    Fail("a segment's PTS is " + std::to_string(segment.pts - segment.dts) + " ticks after its DTS, more than 1 s");
  }
  if (segment.dts < last_dts_)
    Fail("DTS " + std::to_string(segment.dts) + " goes back from " + std::to_string(last_dts_));
  last_dts_ = std::max(last_dts_, segment.dts);
  if (segment.type == kEnd) {
    EndSet();
    in_set_ = false;
    ++sets_;
  }
}

void PgsModelCheck::EndSet() {
  const Segment& pcs = set_.front();
  const std::string& c = pcs.payload;
  if (c.size() < 11) return Fail("a composition shorter than 11 bytes");
  const std::int32_t width = static_cast<std::int32_t>(Read16(c, 0)), height = static_cast<std::int32_t>(Read16(c, 2));
  const auto number = static_cast<std::uint16_t>(Read16(c, 5));
  const unsigned state = Byte(c, 7), palette_id = Byte(c, 9), count = Byte(c, 10);
  const bool epoch_start = state == 0x80;
  if (state != 0x80 && state != 0x40 && state != 0) Fail("composition state " + std::to_string(state));
  if (!seen_epoch_ && !epoch_start) Fail("the stream does not start with an epoch start");
  if (have_previous_) {
    if (number != static_cast<std::uint16_t>(previous_number_ + 1)) {
      Fail("composition number " + std::to_string(number) + " after " + std::to_string(previous_number_));
    }
    if (width != width_ || height != height_) Fail("the video size changes");
    if (pcs.pts <= previous_pts_) Fail("presented no later than the display set before");
    if (pcs.dts < previous_pts_) {
      Fail("decoding starts at " + std::to_string(pcs.dts) + ", before the display set before is presented at " +
           std::to_string(previous_pts_));
    }
  }
  if (numerator_ > 0 &&
      PgsFrameTicks(PgsFrameNear(pcs.pts, numerator_, denominator_), numerator_, denominator_) != pcs.pts) {
    Fail("presented between two video frames");
  }
  width_ = width, height_ = height;
  if (epoch_start) {
    seen_epoch_ = true;
    epoch_windows_.clear();
    epoch_objects_.clear();
    epoch_object_bytes_ = 0;
    palettes_.clear();
  }

  struct Placed {
    unsigned object, window;
    std::int32_t x, y;
    bool cropped;
  };
  std::vector<Placed> placed;
  std::size_t at = 11;
  for (unsigned i = 0; i < count; ++i) {
    if (c.size() < at + 8) return Fail("a composition object cut short");
    const unsigned flags = Byte(c, at + 3);
    placed.push_back({Read16(c, at), Byte(c, at + 2), static_cast<std::int32_t>(Read16(c, at + 4)),
                      static_cast<std::int32_t>(Read16(c, at + 6)), (flags & 0x80) != 0});
    at += (flags & 0x80) ? 16 : 8;
  }
  if (at != c.size())
    Fail("composition of " + std::to_string(c.size()) + " bytes for " + std::to_string(count) + " objects");
  if (placed.size() > kPgsMostWindows) Fail(std::to_string(placed.size()) + " objects shown at once, more than 2");

  std::vector<Box> decoded;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> object_times;
  std::size_t coded_bytes = 0;
  bool have_windows = false, in_object = false;
  std::string object;
  std::uint32_t object_pts = 0, object_dts = 0;
  for (std::size_t i = 1; i < set_.size(); ++i) {
    const Segment& s = set_[i];
    const std::string& p = s.payload;
    if (s.type == kWindows) {
      if (have_windows) Fail("two window definitions");
      have_windows = true;
      if (p.empty() || p.size() != 1 + 9 * std::size_t{Byte(p, 0)}) {
        Fail("a window definition of " + std::to_string(p.size()) + " bytes");
        continue;
      }
      std::vector<Box> windows;
      for (unsigned w = 0; w < Byte(p, 0); ++w) {
        const std::size_t o = 1 + 9 * std::size_t{w};
        windows.push_back({static_cast<std::int32_t>(Read16(p, o + 1)), static_cast<std::int32_t>(Read16(p, o + 3)),
                           static_cast<std::int32_t>(Read16(p, o + 5)), static_cast<std::int32_t>(Read16(p, o + 7))});
        if (Byte(p, o) != w) Fail("window " + std::to_string(w) + " numbered " + std::to_string(Byte(p, o)));
      }
      if (windows.size() > kPgsMostWindows) Fail(std::to_string(windows.size()) + " windows, more than 2");
      for (std::size_t a = 0; a < windows.size(); ++a) {
        const Box& w = windows[a];
        if (w.empty() || w.x < 0 || w.y < 0 || w.right() > width || w.bottom() > height) {
          Fail("window " + std::to_string(a) + " is empty or leaves the video");
        }
        for (std::size_t b = a + 1; b < windows.size(); ++b) {
          if (w.Intersects(windows[b])) Fail("windows " + std::to_string(a) + " and " + std::to_string(b) + " overlap");
        }
      }
      if (epoch_start) {
        epoch_windows_ = windows;
      } else if (windows.size() != epoch_windows_.size() ||
                 !std::equal(windows.begin(), windows.end(), epoch_windows_.begin(), [](const Box& x, const Box& y) {
                   return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height;
                 })) {
        Fail("the windows change inside an epoch");
      }
    } else if (s.type == kPalette) {
      if (p.size() < 2 || (p.size() - 2) % 5 != 0) {
        Fail("a palette of " + std::to_string(p.size()) + " bytes");
        continue;
      }
      if (Byte(p, 0) > 7) Fail("palette " + std::to_string(Byte(p, 0)) + ", more than the 8 there are");
      palettes_.push_back(Byte(p, 0));
      if (s.dts < pcs.dts) Fail("a palette decoded before its composition");
    } else if (s.type == kObject) {
      coded_bytes += p.size();
      if (p.size() < 4) {
        Fail("an object segment shorter than 4 bytes");
        continue;
      }
      const unsigned flags = Byte(p, 3);
      if (flags & 0x80) {
        if (in_object) Fail("an object begins before the one before ends");
        in_object = true;
        object.clear();
        object_pts = s.pts, object_dts = s.dts;
      } else if (!in_object) {
        Fail("an object continues that did not begin");
        continue;
      }
      if (s.pts != object_pts || s.dts != object_dts) Fail("the pieces of an object carry different times");
      object.append(p, 4);
      if (!(flags & 0x40)) continue;
      in_object = false;
      const unsigned id = Read16(p, 0);
      if (object.size() < 7) {
        Fail("object " + std::to_string(id) + " shorter than its header");
        continue;
      }
      const std::size_t length = std::size_t{Byte(object, 0)} << 16 | Read16(object, 1);
      const std::int32_t w = static_cast<std::int32_t>(Read16(object, 3)),
                         h = static_cast<std::int32_t>(Read16(object, 5));
      if (length != object.size() - 3)
        Fail("object " + std::to_string(id) + " says " + std::to_string(length) + " bytes");
      if (w < 8 || h < 8 || w > width || h > height) {
        Fail("object " + std::to_string(id) + " of " + std::to_string(w) + "x" + std::to_string(h));
      }
      const std::string fault = RunLengthFault(object, 7, w, h);
      if (!fault.empty()) Fail("object " + std::to_string(id) + ": " + fault);
      if (object_pts - std::int64_t{object_dts} < PgsObjectDecodeTicks(std::int64_t{w} * h)) {
        Fail("object " + std::to_string(id) + " has " + std::to_string(object_pts - object_dts) +
             " ticks to decode, not " + std::to_string(PgsObjectDecodeTicks(std::int64_t{w} * h)));
      }
      object_times.emplace_back(object_dts, object_pts);
      decoded.push_back({0, 0, w, h});
      const auto known =
          std::find_if(epoch_objects_.begin(), epoch_objects_.end(), [id](const Object& o) { return o.id == id; });
      if (known == epoch_objects_.end()) {
        epoch_objects_.push_back({static_cast<std::uint16_t>(id), w, h});
        epoch_object_bytes_ += std::int64_t{w} * h;
      } else if (known->width != w || known->height != h) {
        Fail("object " + std::to_string(id) + " changes its size inside an epoch");
      }
      object_ids_.push_back(id);
    } else if (s.type != kEnd) {
      Fail("a segment of type " + std::to_string(s.type));
    }
  }
  if (in_object) Fail("an object that does not end");
  if (epoch_start && !have_windows) Fail("an epoch start without windows");
  if (coded_bytes > kPgsCodedDataBuffer) {
    Fail(std::to_string(coded_bytes) + " bytes of objects, more than the coded data buffer's " +
         std::to_string(kPgsCodedDataBuffer));
  }
  if (epoch_objects_.size() > kPgsMostEpochObjects)
    Fail(std::to_string(epoch_objects_.size()) + " objects in an epoch");
  if (epoch_object_bytes_ > kPgsObjectBuffer) {
    Fail(std::to_string(epoch_object_bytes_) + " bytes of decoded objects in an epoch, more than the object buffer's " +
         std::to_string(kPgsObjectBuffer));
  }
  if (!placed.empty() && std::find(palettes_.begin(), palettes_.end(), palette_id) == palettes_.end()) {
    Fail("palette " + std::to_string(palette_id) + " is not defined in the epoch");
  }
  for (const Placed& shown : placed) {
    const auto known = std::find_if(epoch_objects_.begin(), epoch_objects_.end(),
                                    [&](const Object& o) { return o.id == shown.object; });
    if (known == epoch_objects_.end()) {
      Fail("object " + std::to_string(shown.object) + " is shown but not defined in the epoch");
      continue;
    }
    if (state == 0x40 && std::find(object_ids_.begin(), object_ids_.end(), shown.object) == object_ids_.end()) {
      Fail("an acquisition point shows object " + std::to_string(shown.object) + " without carrying it");
    }
    if (shown.window >= epoch_windows_.size()) {
      Fail("object " + std::to_string(shown.object) + " in window " + std::to_string(shown.window) +
           ", which is not defined");
      continue;
    }
    const Box& w = epoch_windows_[shown.window];
    if (!shown.cropped && (shown.x < w.x || shown.y < w.y || shown.x + known->width > w.right() ||
                           shown.y + known->height > w.bottom())) {
      Fail("object " + std::to_string(shown.object) + " does not fit in window " + std::to_string(shown.window));
    }
  }
  const PgsDecodeTime need = PgsDecodeTimeOf(epoch_start, width, height, epoch_windows_, decoded);
  if (std::int64_t{pcs.pts} - pcs.dts < need.total()) {
    Fail("decoding has " + std::to_string(pcs.pts - pcs.dts) + " ticks, it takes " + std::to_string(need.total()));
  }
  std::int64_t ready = std::int64_t{pcs.dts} + need.clear;
  for (const auto& [dts, pts] : object_times) {
    if (dts < ready) Fail("an object is decoded before the plane is cleared or the object before is decoded");
    ready = std::max<std::int64_t>(ready, pts);
  }
  if (ready + need.write > pcs.pts) Fail("the windows are not written by the presentation time");
  const Segment& end = set_.back();
  if (end.pts > pcs.pts) Fail("the end segment comes after the presentation time");
  previous_pts_ = pcs.pts;
  previous_number_ = number;
  have_previous_ = true;
  object_ids_.clear();
}

std::vector<std::string> PgsModelCheck::Finish() {
  if (!pending_.empty()) Fail(std::to_string(pending_.size()) + " bytes of a segment cut short at the end");
  if (in_set_) Fail("the last display set has no end segment");
  return violations_;
}

}  // namespace tool::disc
