#include "disc/video_format.h"

#include <algorithm>
#include <vector>

namespace tool::disc {
namespace {

struct Format {
  std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
  std::vector<std::string> rates;  // drop-frame counting is a timecode, not a rate: 29.97df is 29.97
  const char* name;
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> kFormats = {
      {{{1920, 1080}, {1440, 1080}}, {"23.976", "24"}, "1080p"},
      {{{1920, 1080}, {1440, 1080}}, {"25", "29.97"}, "1080i"},
      {{{1280, 720}}, {"23.976", "24", "50", "59.94"}, "720p"},
      {{{720, 576}}, {"25"}, "576i"},
      {{{720, 480}}, {"29.97"}, "480i"},
  };
  return kFormats;
}

}  // namespace

std::string BluRayVideoFormat(std::int32_t width, std::int32_t height, const FrameRate& rate) {
  const std::string base = rate.name.substr(0, rate.name.find("df"));
  for (const Format& format : Formats()) {
    const bool size =
        std::find(format.sizes.begin(), format.sizes.end(), std::pair{width, height}) != format.sizes.end();
    if (size && std::find(format.rates.begin(), format.rates.end(), base) != format.rates.end()) return format.name;
  }
  return "";
}

std::string BluRayVideoFormats() {
  std::string out;
  for (const Format& format : Formats()) {
    if (!out.empty()) out += "; ";
    for (std::size_t i = 0; i < format.sizes.size(); ++i) {
      out += (i ? " or " : "") + std::to_string(format.sizes[i].first) + "x" + std::to_string(format.sizes[i].second);
    }
    out += " at ";
    for (std::size_t i = 0; i < format.rates.size(); ++i) out += (i ? ", " : "") + format.rates[i];
    out += std::string(" (") + format.name + ")";
  }
  return out;
}

}  // namespace tool::disc
