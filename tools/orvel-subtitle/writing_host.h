// Subtitle documents written as the library's users write them: through a
// writing host of the public interface.
#pragma once

#include <string>
#include <utility>

#include "cues.h"
#include "style_options.h"

namespace tool {

// Saves the cues as a subtitle document in `style`; cues without a place of
// their own go to `position` (x of the line anchor, y of the block's top).
void WriteDocument(const Cues& cues, const StyleOptions& style, std::pair<float, float> position,
                   const std::string& path);

}  // namespace tool
