// DVD VobSub: subpictures coded by libavcodec's DVD subtitle encoder, in an
// MPEG program stream by libavformat (.sub), and the index of where each one
// starts, with the 16-colour palette (.idx).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disc/output_file.h"
#include "disc/quantise.h"
#include "disc/stream_writer.h"

struct AVFormatContext;

namespace tool::disc {

struct MuxerFree {
  void operator()(AVFormatContext* muxer) const;
};

class VobSubWriter : public StreamWriter {
 public:
  // `index_path` ends in .idx; the stream goes beside it as .sub.
  VobSubWriter(const std::string& index_path, std::int32_t width, std::int32_t height, StyleColours colours);
  void Check(const Frame& frame) const override;
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

  // The .idx palette: face, border and shadow first.
  std::string PaletteLine() const;

 private:
  static int Collect(void* writer, std::uint8_t* bytes, int size);

  std::string index_path_, stream_path_;
  std::int32_t width_, height_;
  StyleColours colours_;
  std::unique_ptr<AVFormatContext, MuxerFree> muxer_;
  std::string stream_;               // the .sub as the muxer writes it
  std::vector<std::int64_t> starts_;  // of the subpictures written, in milliseconds
};

}  // namespace tool::disc
