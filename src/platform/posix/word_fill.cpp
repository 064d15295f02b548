#include "platform/word_fill.h"

#include <cwchar>

namespace orvel::platform {

// wchar_t is a 32-bit word here, and the C library's wmemset fills at memset's speed.
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));

void FillWords(std::uint32_t* words, std::size_t count, std::uint32_t value) noexcept {
  std::wmemset(reinterpret_cast<wchar_t*>(words), static_cast<wchar_t>(value), count);
}

}  // namespace orvel::platform
