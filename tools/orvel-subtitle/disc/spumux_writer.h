// spumux XML for DVD authoring: an spu a frame, its four-colour palette PNG
// placed by offsets, times in hundredths of a second.
#pragma once

#include <cstdint>
#include <string>

#include "disc/quantise.h"
#include "disc/picture_directory_writer.h"

namespace tool::disc {

class SpumuxWriter : public PictureDirectoryWriter {
 public:
  static constexpr const char* kXmlName = "spumux.xml";

  // Writes DIRECTORY/spumux.xml and DIRECTORY/NNNN.png.
  SpumuxWriter(const std::string& directory, std::int32_t height, StyleColours colours);
  std::string Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const override;
  void Append(std::size_t frame_index, const Frame& frame, std::string encoded) override;
  void Finish() override;

 private:
  std::int32_t height_;
  StyleColours colours_;
  std::string spus_;
};

}  // namespace tool::disc
