// Blu-ray presentation graphics (.sup): a display set for every frame at its
// start (epoch start: composition, windows, palette, objects, end) and an
// empty composition where the screen is cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/frame_rate.h"
#include "disc/output_file.h"
#include "disc/quantise.h"
#include "disc/stream_writer.h"

namespace tool::disc {

// A frame shows at most two objects, each in a window of its own (windows may
// not overlap); more entries, or overlapping ones, share one object.
constexpr std::size_t kPgsMostObjects = 2;

// Object run-length coding: one line of palette indices.
void AppendPgsRunLengths(std::string& out, const std::uint8_t* row, std::int32_t width);

// Whether the frame's times fit the format's 32-bit 90 kHz clock.
bool PgsCanTime(const Frame& frame);

// Display sets of one frame (the clearing one too when the frame says so);
// throws for an object whose coded size the format cannot hold.
std::string PgsDisplaySets(std::uint16_t composition, const Frame& frame, const std::vector<Picture>& pictures,
                           std::int32_t width, std::int32_t height, const FrameRate& rate);

class PgsWriter : public StreamWriter {
 public:
  PgsWriter(const std::string& path, std::int32_t width, std::int32_t height, FrameRate rate);
  void Check(const Frame& frame) const override;
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

 private:
  OutputFile file_;
  std::int32_t width_, height_;
  FrameRate rate_;
};

}  // namespace tool::disc
