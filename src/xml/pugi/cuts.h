// Where a large text may be cut to be parsed in parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::xml::pugi_dom {

// Up to `count` places in `text` where `tag` and a character that ends an
// element's name stand, spread evenly from the first such place on. Only
// guesses, found as bytes: the parse of each piece proves them.
std::vector<std::size_t> CutsBefore(std::string_view text, const std::string& tag, std::size_t count);

}  // namespace orvel::xml::pugi_dom
