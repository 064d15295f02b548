// Blu-ray presentation graphics (.sup) timed by the decoder model: every
// display set on a frame of the video, decoded after the one before is
// presented and in the time its parts take. An epoch starts wherever there is
// time to clear the whole plane; where there is not, a cue is an acquisition
// point in the epoch's windows, the screen stays until the next cue, or the
// cue starts a frame or two late, each said in a note.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/frame_rate.h"
#include "disc/output_file.h"
#include "disc/pgs_model.h"
#include "disc/quantise.h"
#include "disc/stream_writer.h"

namespace tool::disc {

// A frame shows at most two objects, each in a window of its own (windows may
// not overlap); more entries, or overlapping ones, share one object.
constexpr std::size_t kPgsMostObjects = kPgsMostWindows;

// Object run-length coding: one line of palette indices.
void AppendPgsRunLengths(std::string& out, const std::uint8_t* row, std::int32_t width);

// Whether the frame's times fit the format's 32-bit 90 kHz clock.
bool PgsCanTime(const Frame& frame);

// A frame's pictures as objects and palette, ready to be timed.
struct PgsCoded {
  struct Object {
    Box box;
    std::string data;  // width, height and the run-length lines
  };
  std::vector<Object> objects;
  std::string palette;  // the palette segment's entries
};
// Throws, naming the frame's first entry, for objects larger than a display
// set may carry.
PgsCoded PgsCode(const Frame& frame, const std::vector<Picture>& pictures, const StyleColours& colours,
                 std::int32_t height);

// Frames moved onto the video's frames: each starts and ends on the frame
// nearest its times and lasts at least one; one that would show no frame is
// left out with a note. Sets `frames` to the frame numbers, start and end.
void PgsFrameGrid(Timeline& timeline, const FrameRate& rate,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& frames);

// Display sets in time order, written through `write`.
class PgsStream {
 public:
  PgsStream(std::int32_t width, std::int32_t height, FrameRate rate, std::function<void(const std::string&)> write);
  // Shows `coded` from video frame `first` up to `last`, then clears the
  // screen unless the next frame follows straight on.
  void Show(std::int64_t first, std::int64_t last, bool cleared_after, const std::vector<std::int32_t>& entries,
            const PgsCoded& coded);
  void Finish();
  // What was moved, merged or left out, one a cue.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // Epoch starts by how far their windows reach above the objects: room for a
  // line more where there is time to write such windows, else a margin.
  enum class Mode { kTallEpochStart, kRoomyEpochStart, kEpochStart, kAcquisition, kClear };
  static bool IsEpochStart(Mode mode) { return mode <= Mode::kEpochStart; }
  std::int64_t Ticks(std::int64_t frame) const;
  std::vector<Box> NewWindows(const PgsCoded& coded, Mode mode) const;
  bool FitsEpoch(const PgsCoded& coded) const;
  std::int64_t DecodeTicks(Mode mode, const PgsCoded* coded) const;
  // The mode P can be shown in at `frame` when decoding may start at `after`.
  bool ChooseMode(std::int64_t frame, std::int64_t after, const PgsCoded& coded, Mode& mode) const;
  std::int64_t EarliestClear(std::int64_t frame) const;
  void Write(std::int64_t frame, Mode mode, const PgsCoded* coded);
  std::string Clock(std::int64_t frame) const;

  std::int32_t width_, height_;
  FrameRate rate_;
  std::function<void(const std::string&)> write_;
  std::vector<std::string> notes_;
  std::int64_t last_pts_ = -1;  // of the last display set written
  std::uint16_t number_ = 0;
  bool clear_pending_ = false;
  std::int64_t clear_frame_ = 0;
  std::vector<std::int32_t> shown_entries_;
  bool in_epoch_ = false;
  std::vector<Box> windows_;
  std::size_t epoch_objects_ = 0;
  std::int64_t epoch_object_bytes_ = 0;
  std::uint8_t palette_version_ = 0;
};

class PgsWriter : public StreamWriter {
 public:
  PgsWriter(const std::string& path, std::int32_t width, std::int32_t height, FrameRate rate, StyleColours colours);
  void Plan(Timeline& timeline) override;
  void Check(const Frame& frame) const override;
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

 private:
  OutputFile file_;
  std::int32_t width_, height_;
  FrameRate rate_;
  StyleColours colours_;
  std::vector<std::pair<std::int64_t, std::int64_t>> frames_;
  PgsModelCheck check_;
  PgsStream stream_;
};

}  // namespace tool::disc
