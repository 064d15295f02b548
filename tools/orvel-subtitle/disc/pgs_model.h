// The Blu-ray presentation graphics decoder model: how long the parts of a
// display set take to decode, and a check of a whole stream against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/picture.h"

namespace tool::disc {

constexpr std::int64_t kPgsTicksPerSecond = 90000;
constexpr std::int64_t kPgsMostDecodeTicks = kPgsTicksPerSecond;   // from a segment's DTS to its PTS
constexpr std::size_t kPgsCodedDataBuffer = std::size_t{1} << 20;  // a display set's coded objects
constexpr std::int64_t kPgsObjectBuffer = std::int64_t{4} << 20;   // an epoch's decoded objects, a byte a pixel
constexpr std::size_t kPgsMostEpochObjects = 64;
constexpr std::size_t kPgsMostWindows = 2;

// An object's decoding: 8 bits a pixel at 128 Mbit/s.
std::int64_t PgsObjectDecodeTicks(std::int64_t pixels);
// Clearing or writing pixels of the graphics plane at Rc, 256 Mbit/s.
std::int64_t PgsPlaneTicks(std::int64_t pixels);

// What decoding a display set takes, its parts in the order they run: the
// whole plane cleared for an epoch start, else the epoch's windows; the
// objects decoded one after another; the windows written when it shows any.
struct PgsDecodeTime {
  std::int64_t clear = 0;
  std::vector<std::int64_t> objects;
  std::int64_t write = 0;
  std::int64_t total() const;
};
PgsDecodeTime PgsDecodeTimeOf(bool epoch_start, std::int32_t width, std::int32_t height,
                              const std::vector<Box>& windows, const std::vector<Box>& objects);

// The 90 kHz time a video frame starts at `numerator`/`denominator` frames a
// second, and the frame a time is nearest to.
std::int64_t PgsFrameTicks(std::int64_t frame, std::int64_t numerator, std::int64_t denominator);
std::int64_t PgsFrameNear(std::int64_t ticks, std::int64_t numerator, std::int64_t denominator);

// A 90 kHz time as HH:MM:SS.mmm, for messages.
std::string PgsClock(std::int64_t ticks);

// Takes a stream's bytes in order, in pieces of any size, and tells every way
// it breaks the model: segment syntax and run-length codes, time stamps (DTS
// up to PTS, at most a second apart, DTS never going back, a display set
// decoded after the previous one is presented and in the time its parts
// take), the coded data and object buffers, windows and objects in an epoch,
// and presentation times on the video's frames when a rate is given.
class PgsModelCheck {
 public:
  // A rate of 0/0 checks no frame grid.
  PgsModelCheck(std::int64_t frame_numerator = 0, std::int64_t frame_denominator = 0);
  void Feed(const std::string& bytes);
  // The violations, each naming its display set by number and time: the
  // first few of them; `count()` has how many there were.
  std::vector<std::string> Finish();
  std::size_t count() const { return count_; }
  std::size_t display_sets() const { return sets_; }

 private:
  struct Segment {
    std::uint32_t pts, dts;
    std::uint8_t type;
    std::string payload;
  };
  void Take(const Segment& segment);
  void EndSet();
  void Fail(const std::string& what);

  std::int64_t numerator_, denominator_;
  std::string pending_;
  std::size_t count_ = 0, sets_ = 0;
  std::vector<std::string> violations_;

  // The display set being read.
  bool in_set_ = false, epoch_start_ = false;
  std::vector<Segment> set_;
  // What the stream has set up so far.
  bool seen_epoch_ = false, have_previous_ = false;
  std::uint32_t previous_pts_ = 0, last_dts_ = 0;
  std::uint16_t previous_number_ = 0;
  std::int32_t width_ = 0, height_ = 0;
  std::vector<Box> epoch_windows_;
  struct Object {
    std::uint16_t id;
    std::int32_t width, height;
  };
  std::vector<Object> epoch_objects_;
  std::int64_t epoch_object_bytes_ = 0;
  std::vector<unsigned> palettes_;    // defined in the epoch
  std::vector<unsigned> object_ids_;  // carried by the display set being read
};

}  // namespace tool::disc
