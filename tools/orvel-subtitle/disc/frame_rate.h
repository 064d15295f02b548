// Video frame rates, and times as frame counts and SMPTE timecodes.
#pragma once

#include <cstdint>
#include <string>

namespace tool::disc {

struct FrameRate {
  std::string name;                     // as given: 23.976, 24, 25, 29.97, 29.97df, 50, 59.94, 59.94df
  std::int64_t numerator, denominator;  // frames per second as a fraction: 24000/1001
  std::int32_t nominal;                 // frames a timecode second counts: 24, 30, 60, ...
  std::int32_t dropped;                 // frame numbers a drop-frame timecode skips a minute (0, 2 or 4)
  std::uint8_t pgs_code;                // the frame rate as presentation graphics code it
};

// Throws a usage error naming the rates there are.
FrameRate FrameRateNamed(const std::string& name);

// The frame nearest to a time in milliseconds, and the time a frame starts.
std::int64_t FrameAt(std::int64_t ms, const FrameRate& rate);

// HH:MM:SS:FF, the frame count at the nominal rate, drop-frame numbers skipped
// when the rate drops them.
std::string Timecode(std::int64_t frame, const FrameRate& rate);

}  // namespace tool::disc
