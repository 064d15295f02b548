#include "platform/word_fill.h"

#include <algorithm>

namespace orvel::platform {

// wchar_t is sixteen bits here, so wmemset cannot help; the compiler vectorises this.
void FillWords(std::uint32_t* words, std::size_t count, std::uint32_t value) noexcept {
  std::fill_n(words, count, value);
}

}  // namespace orvel::platform
