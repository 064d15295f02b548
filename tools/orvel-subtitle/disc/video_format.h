// The video formats a Blu-ray disc has: sizes, and the frame rates each takes.
#pragma once

#include <cstdint>
#include <string>

#include "disc/frame_rate.h"

namespace tool::disc {

// The format's name as BDN writes it (1080p, 1080i, 720p, 576i, 480i), empty
// for a size and rate no disc has.
std::string BluRayVideoFormat(std::int32_t width, std::int32_t height, const FrameRate& rate);

// The formats there are, for a message: "1920x1080 or 1440x1080 at 23.976 or 24 (1080p), ...".
std::string BluRayVideoFormats();

}  // namespace tool::disc
