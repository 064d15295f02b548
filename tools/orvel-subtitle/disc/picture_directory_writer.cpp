#include "disc/picture_directory_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cues.h"
#include "disc/output_file.h"

namespace tool::disc {

std::string PictureName(std::size_t frame_index, std::size_t picture) {
  char name[48];
  std::snprintf(name, sizeof name, picture == 0 ? "%04zu.png" : "%04zu_%zu.png", frame_index + 1, picture + 1);
  return name;
}

bool IsNumberedPicture(const std::string& name) {
  if (name.size() < 8 || name.compare(name.size() - 4, 4, ".png") != 0) return false;
  const std::string stem = name.substr(0, name.size() - 4);
  const std::size_t underscore = stem.find('_');
  const std::string number = stem.substr(0, underscore);
  return number.size() >= 4 && number.find_first_not_of("0123456789") == std::string::npos &&
         (underscore == std::string::npos ||
          (underscore + 1 < stem.size() && stem.find_first_not_of("0123456789", underscore + 1) == std::string::npos));
}

PictureDirectoryWriter::PictureDirectoryWriter(std::string directory, std::string xml_name, std::int64_t most_ms)
    : directory_(std::move(directory)), xml_name_(std::move(xml_name)), most_ms_(most_ms) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  if (!std::filesystem::is_directory(directory_)) throw WorkError(directory_ + ": not a directory");
}

void PictureDirectoryWriter::Check(const Frame& frame) const {
  if (frame.start_ms >= 0 && frame.end_ms <= most_ms_) return;
  throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its times are not between 0 and 99:59:59");
}

std::string PictureDirectoryWriter::PathOf(const std::string& name) const {
  return (std::filesystem::path(directory_) / name).string();
}

void PictureDirectoryWriter::WriteXml(const std::string& xml) const {
  OutputFile file(PathOf(xml_name_));
  file.Write(xml);
  file.Commit();
}

}  // namespace tool::disc
