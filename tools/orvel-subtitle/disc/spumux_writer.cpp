#include "disc/spumux_writer.h"

#include <cstdio>

#include "cues.h"
#include "picture_files.h"

namespace tool::disc {
namespace {

constexpr std::int64_t kMostMilliseconds = 100LL * 3600 * 1000 - 1;  // two-digit hours
constexpr std::int64_t kMostRowBits = 1440;                          // spumux's limit for one coded row

// The bits of one row in the DVD subpicture run-length code: a run of 1 to 3
// pixels takes 4 bits, to 15 takes 8, to 63 takes 12, to 255 (or to the end
// of the row) 16; a row ends on a byte boundary.
std::int64_t RowBits(const std::uint8_t* row, std::int32_t width) {
  // Five pixels of one colour and two of another take 8 + 4 = 12 bits, which the padding makes 16.
  std::int64_t bits = 0;
  for (std::int32_t x = 0; x < width;) {
    std::int32_t run = 1;
    while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
    bits += run < 4 ? 4 : run < 16 ? 8 : run < 64 ? 12 : 16;
    x += run;
  }
  return (bits + 7) / 8 * 8;
}

// A picture spumux would refuse, or a DVD player could not hold, is refused
// here by its entry instead.
void CheckCodedSize(const Frame& frame, const IndexedPicture& picture) {
  std::int64_t bytes = 0;
  for (std::int32_t y = 0; y < picture.box.height; ++y) {
    const std::int64_t bits =
        RowBits(picture.indices.data() + static_cast<std::size_t>(y) * picture.box.width, picture.box.width);
    // Single pixels of alternating colours cost 4 bits each, so 360 of them reach exactly 1440 and
    // pass, while 361 come to 1444, padded to 1448, and are refused.
    if (bits > kMostRowBits) {
      throw WorkError("entry " + std::to_string(frame.entries.front()) + ": a row of its picture codes to " +
                      std::to_string(bits) + " bits, more than spumux takes (" + std::to_string(kMostRowBits) +
                      "); a smaller border, no shadow or fewer characters a line would do");
    }
    // Exact, as RowBits returns whole bytes.
    bytes += bits / 8;
  }
  if (bytes > static_cast<std::int64_t>(kMostDvdSubpictureBytes)) {
    throw WorkError("entry " + std::to_string(frame.entries.front()) + ": its subpicture codes to " +
                    std::to_string(bytes) + " bytes, more than a DVD player holds (" +
                    std::to_string(kMostDvdSubpictureBytes) + ")");
  }
}

std::string Time(std::int64_t ms) {
  // Rounds to the nearest hundredth before splitting, so that a carry reaches the seconds and
  // minutes: 3725678 ms is 372568 hundredths, written 01:02:05.68, and 59996 ms becomes
  // 00:01:00.00.
  const std::int64_t hundredths = (ms + 5) / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 360000),
                static_cast<long long>(hundredths / 6000 % 60), static_cast<long long>(hundredths / 100 % 60),
                static_cast<long long>(hundredths % 100));
  return text;
}

}  // namespace

SpumuxWriter::SpumuxWriter(const std::string& directory, std::int32_t height, StyleColours colours)
    : PictureDirectoryWriter(directory, kXmlName, kMostMilliseconds), height_(height), colours_(colours) {}

std::string SpumuxWriter::Encode(std::size_t frame_index, const Frame& frame, std::vector<Picture> pictures) const {
  const std::vector<Picture> shown = Separate(std::move(pictures), 1);
  if (shown.empty()) return "";
  const IndexedPicture indexed = ReduceToStyle(shown.front(), colours_);
  CheckCodedSize(frame, indexed);
  const std::array<std::uint32_t, 4> style = StylePalette(colours_);
  const std::string name = PictureName(frame_index, 0);
  WriteIndexedPng(PathOf(name), indexed.indices, indexed.box.width, indexed.box.height, {style.begin(), style.end()});
  return "    <spu start=\"" + Time(frame.start_ms) + "\" end=\"" + Time(frame.end_ms) + "\" image=\"" + name +
         "\" xoffset=\"" + std::to_string(indexed.box.x) + "\" yoffset=\"" + std::to_string(indexed.box.y) + "\"/>\n";
}

void SpumuxWriter::Append(std::size_t, const Frame&, std::string encoded) { spus_ += encoded; }

void SpumuxWriter::Finish() {
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<subpictures format=\"") +
                          (height_ == 480 ? "NTSC" : "PAL") + "\">\n  <stream>\n" + spus_ +
                          "  </stream>\n</subpictures>\n";
  WriteXml(xml);
}

}  // namespace tool::disc
