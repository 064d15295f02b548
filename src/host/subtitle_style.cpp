/*
 * Sets a style's fixed-size font name, all or nothing.
 */
#include "host/subtitle_style.h"

#include <algorithm>

namespace orvel {

void SetFontName(SubtitleStyle& style, const WideChar* name) {
  std::fill(std::begin(style.font_name), std::end(style.font_name), WideChar{});
  if (name == nullptr) return;
  // Stops at 32 at the latest, so an unterminated name is not read further; 31 units still fit,
  // the fill having left the terminator.
  int length = 0;
  while (length < kFontNameUnits && name[length] != 0) ++length;
  if (length < kFontNameUnits) std::copy(name, name + length, style.font_name);
}

}  // namespace orvel
