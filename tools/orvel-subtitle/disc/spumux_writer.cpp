#include "disc/spumux_writer.h"

#include <cstdio>
#include <filesystem>

#include "cues.h"
#include "disc/output_file.h"
#include "picture_files.h"

namespace tool::disc {
namespace {

constexpr std::int64_t kMostMilliseconds = 100LL * 3600 * 1000 - 1;  // two-digit hours

std::string Time(std::int64_t ms) {
  const std::int64_t hundredths = (ms + 5) / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 360000),
                static_cast<long long>(hundredths / 6000 % 60), static_cast<long long>(hundredths / 100 % 60),
                static_cast<long long>(hundredths % 100));
  return text;
}

}  // namespace

SpumuxWriter::SpumuxWriter(const std::string& directory, std::int32_t height, StyleColours colours)
    : directory_(directory), height_(height), colours_(colours) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  if (!std::filesystem::is_directory(directory_)) throw WorkError(directory_ + ": not a directory");
}

void SpumuxWriter::Check(const Frame& frame) const {
  if (frame.start_ms >= 0 && frame.end_ms <= kMostMilliseconds) return;
  throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its times are not between 0 and 99:59:59");
}

std::string SpumuxWriter::Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const {
  const std::vector<Picture> shown = Separate(std::move(pictures), 1);
  if (shown.empty()) return "";
  const IndexedPicture indexed = ReduceToStyle(shown.front(), colours_);
  const std::array<std::uint32_t, 4> style = StylePalette(colours_);
  char name[32];
  std::snprintf(name, sizeof name, "%04zu.png", frame_index + 1);
  WriteIndexedPng((std::filesystem::path(directory_) / name).string(), indexed.indices, indexed.box.width,
                  indexed.box.height, {style.begin(), style.end()});
  return "    <spu start=\"" + Time(frame.start_ms) + "\" end=\"" + Time(frame.end_ms) + "\" image=\"" + name +
         "\" xoffset=\"" + std::to_string(indexed.box.x) + "\" yoffset=\"" + std::to_string(indexed.box.y) + "\"/>\n";
}

void SpumuxWriter::Append(std::size_t, const Frame&, std::string encoded) { spus_ += encoded; }

void SpumuxWriter::Finish() {
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<subpictures format=\"") +
                          (height_ == 480 ? "NTSC" : "PAL") + "\">\n  <stream>\n" + spus_ +
                          "  </stream>\n</subpictures>\n";
  OutputFile file((std::filesystem::path(directory_) / "spumux.xml").string());
  file.Write(xml);
  file.Commit();
}

}  // namespace tool::disc
