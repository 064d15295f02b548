/*
 * Looks up a video frame rate by name and turns milliseconds into frame numbers and frame numbers
 * into timecode text. All arithmetic is in integers on the rate's fraction, so long programmes
 * gather no rounding error.
 */
#include "disc/frame_rate.h"

#include <cstdio>

#include "cues.h"

namespace tool::disc {

// Names match exactly, so "23.98" is refused. A "df" rate shares the fraction and code of its
// plain namesake and differs only in the numbers dropped.
FrameRate FrameRateNamed(const std::string& name) {
  static const FrameRate kRates[] = {
      {"23.976", 24000, 1001, 24, 0, 0x10},
      {"24", 24, 1, 24, 0, 0x20},
      {"25", 25, 1, 25, 0, 0x30},
      {"29.97", 30000, 1001, 30, 0, 0x40},
      {"29.97df", 30000, 1001, 30, 2, 0x40},
      {"50", 50, 1, 50, 0, 0x60},
      {"59.94", 60000, 1001, 60, 0, 0x70},
      {"59.94df", 60000, 1001, 60, 4, 0x70},
  };
  for (const FrameRate& rate : kRates) {
    if (rate.name == name) return rate;
  }
  throw UsageError("--fps: '" + name + "' is not one of 23.976, 24, 25, 29.97, 29.97df, 50, 59.94, 59.94df");
}

std::int64_t FrameAt(std::int64_t ms, const FrameRate& rate) {
  // Rounded to nearest, half away from zero, in integers: no drift over hours.
  const std::int64_t scaled = ms * rate.numerator, unit = rate.denominator * 1000;
  // At 25 frames a second 20 ms is exactly half a frame and gives (1000 + 1000) / 2000 = 1, while
  // 19 ms gives 0. Negative times are negated first because integer division truncates towards
  // zero; -20 ms gives -1.
  return scaled >= 0 ? (2 * scaled + unit) / (2 * unit) : -((-2 * scaled + unit) / (2 * unit));
}

// Expects a frame of zero or more, since a negative one would give negative fields.
std::string Timecode(std::int64_t frame, const FrameRate& rate) {
  if (rate.dropped > 0) {
    // At 29.97df a minute with dropped numbers has 1798 frames and ten minutes have 17982, because
    // every tenth minute drops none.
    const std::int64_t per_minute = 60 * rate.nominal - rate.dropped;
    const std::int64_t per_ten_minutes = 10 * 60 * rate.nominal - 9 * rate.dropped;
    const std::int64_t tens = frame / per_ten_minutes, rest = frame % per_ten_minutes;
    // Adds the skipped numbers back, so that plain division works below. Frame 1799 stays
    // 00:00:59:29, frame 1800 becomes 1802 and reads 00:01:00:02, and frame 17982 becomes 18000
    // and reads 00:10:00:00.
    frame += 9 * rate.dropped * tens + (rest > rate.dropped ? rate.dropped * ((rest - rate.dropped) / per_minute) : 0);
  }
  const std::int64_t frames = frame % rate.nominal, seconds = frame / rate.nominal;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(frames));
  return text;
}

}  // namespace tool::disc
