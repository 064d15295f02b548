#include "xml/pugi/cuts.h"

#include <algorithm>

namespace orvel::xml::pugi_dom {

std::vector<std::size_t> CutsBefore(std::string_view text, const std::string& tag, std::size_t count) {
  const auto tag_from = [&](std::size_t from) {
    for (std::size_t at = text.find(tag, from); at != std::string_view::npos; at = text.find(tag, at + 1)) {
      const std::size_t after = at + tag.size();
      if (after < text.size() && std::string_view(" \t\r\n/>").find(text[after]) != std::string_view::npos) return at;
    }
    return std::string_view::npos;
  };
  std::vector<std::size_t> cuts;
  const std::size_t first = tag_from(0);
  if (first == std::string_view::npos) return cuts;
  cuts.push_back(first);
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t at = tag_from(std::max(first + (text.size() - first) / count * i, cuts.back() + 1));
    if (at == std::string_view::npos) break;
    cuts.push_back(at);
  }
  return cuts;
}

}  // namespace orvel::xml::pugi_dom
