// Names compared as the parsed text holds them, where the text goes on past
// a name's terminator: sixteen bytes at once instead of a byte at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvel::xml::pugi_dom {

// Whether two terminated names are the same bytes. Names are a few bytes
// long: a plain loop beats the C library's vector comparison on them.
inline bool SameName(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// A name compared with held names sixteen bytes at once: the name and its
// terminator, when it has at most 15 bytes, as two little-endian words, and
// which of their bytes count.
class NameWords {
 public:
  constexpr NameWords() : NameWords(std::string_view()) {}
  constexpr explicit NameWords(std::string_view name) : size_(name.size()) {
    for (std::size_t i = 0; i <= size_ && i < 16; ++i) {
      const auto byte = static_cast<unsigned char>(i < size_ ? name[i] : '\0');
      words_[i / 8] |= std::uint64_t{byte} << (8 * (i % 8));
      counted_[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  // Whether the terminated name at `held`, of which `readable` bytes may be
  // read (see ReadableBytesFrom), is `name`, the one this was made of:
  // without a branch a byte where the text allows.
  bool Match(const char* held, std::size_t readable, const char* name) const {
    if constexpr (std::endian::native == std::endian::little) {
      if (size_ < 16 && readable >= 16) {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, held, 8);
        std::memcpy(&high, held + 8, 8);
        return (((low ^ words_[0]) & counted_[0]) | ((high ^ words_[1]) & counted_[1])) == 0;
      }
    }
    return SameName(held, name);
  }

 private:
  std::size_t size_;
  std::uint64_t words_[2] = {};
  std::uint64_t counted_[2] = {};
};

}  // namespace orvel::xml::pugi_dom
