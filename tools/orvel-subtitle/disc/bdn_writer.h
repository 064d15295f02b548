// BDN XML, the interchange Blu-ray authoring tools import: an Event a frame
// with its timecodes at the video's frame rate, and a Graphic for each of its
// pictures, a cropped PNG beside the XML.
#pragma once

#include <cstdint>
#include <string>

#include "disc/frame_rate.h"
#include "disc/picture_directory_writer.h"

namespace tool::disc {

class BdnWriter : public PictureDirectoryWriter {
 public:
  static constexpr const char* kXmlName = "bdn.xml";

  // Writes DIRECTORY/bdn.xml and DIRECTORY/NNNN.png (NNNN_2.png for a second
  // picture of a frame).
  BdnWriter(const std::string& directory, const std::string& title, std::int32_t width, std::int32_t height,
            FrameRate rate, std::string language);
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

 private:
  std::string title_, language_, video_format_;
  std::int32_t width_, height_;
  FrameRate rate_;
  std::string events_, first_in_, last_out_;
  std::size_t count_ = 0;
};

}  // namespace tool::disc
