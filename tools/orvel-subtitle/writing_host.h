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
// Each text is released once the host holds it, so that a big file is held
// twice at most.
void WriteDocument(Cues cues, const StyleOptions& style, std::pair<float, float> position, const std::string& path);

}  // namespace tool
