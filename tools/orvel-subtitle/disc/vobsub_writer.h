// DVD VobSub: subpictures coded by libavcodec's DVD subtitle encoder, in one
// MPEG program stream (.sub) whose packs libavformat's muxer writes, and the
// index of where each one starts, with the 16-colour palette and the
// language (.idx).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/quantise.h"
#include "disc/stream_writer.h"

namespace tool::disc {

class VobSubWriter : public StreamWriter {
 public:
  // `index_path` ends in .idx; the stream goes beside it as .sub.
  VobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height, StyleColours colours,
               std::string language);
  void Check(const Frame& frame) const override;
  // The frame's subpicture as program stream packs of its own.
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

 private:
  // The .idx palette: face, border and shadow first.
  std::string PaletteLine() const;
  std::string Subpicture(const Frame& frame, const IndexedPicture& picture) const;
  std::string Mux(const Frame& frame, const std::string& subpicture) const;

  std::string index_path_, stream_path_, language_;
  std::int32_t width_, height_;
  StyleColours colours_;
  std::string stream_;  // the .sub
  struct Start {
    std::int64_t ms;
    std::size_t offset;
  };
  std::vector<Start> starts_;
};

}  // namespace tool::disc
