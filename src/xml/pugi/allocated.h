// pugixml's failed allocations turned into the library's.
#pragma once

#include <new>

namespace orvel::xml::pugi_dom {

// pugixml reports exhausted memory as a failed call; the library reports it
// as std::bad_alloc, whatever allocates.
template <typename Result>
Result Allocated(Result result) {
  if (!result) throw std::bad_alloc();
  return result;
}

}  // namespace orvel::xml::pugi_dom
