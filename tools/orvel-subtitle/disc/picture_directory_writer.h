// What the writers of an XML beside its pictures (BDN, spumux) share: the
// directory they fill, the pictures' names, the longest time their two-digit
// hours hold, and the XML written last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disc/stream_writer.h"

namespace tool::disc {

// NNNN.png for a frame's first picture, NNNN_N.png for a later one: the
// names a directory export writes, and those a later export may remove.
std::string PictureName(std::size_t frame_index, std::size_t picture);
bool IsNumberedPicture(const std::string& name);

class PictureDirectoryWriter : public StreamWriter {
 public:
  void Check(const Frame& frame) const override;

 protected:
  // Makes `directory` where it is missing; a path that is no directory is refused.
  PictureDirectoryWriter(std::string directory, std::string xml_name, std::int64_t most_ms);
  std::string PathOf(const std::string& name) const;
  void WriteXml(const std::string& xml) const;

 private:
  std::string directory_, xml_name_;
  std::int64_t most_ms_;
};

}  // namespace tool::disc
