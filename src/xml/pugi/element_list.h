// The elements of one name among a node's children of a parsed tree, found as
// the list is walked, and the release of the text that those read hold.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/pugi/name_words.h"
#include "xml/pugi/parsed_tree.h"

namespace orvel::xml::pugi_dom {

// The elements are found as the list is walked (a pointer each, about 3% of
// the tree they are in), all of them once its length is asked; then each
// node is at its index, from any thread.
class ElementList {
 public:
  ElementList(const ParsedTree& tree, pugi::xml_node parent, std::string name);

  std::size_t Length() {
    FindUpTo(SIZE_MAX);
    return nodes_.size();
  }
  // Whether the list has `count` elements at least, found up to that many.
  bool HasAtLeast(std::size_t count) {
    if (count == 0) return true;
    FindUpTo(count - 1);
    return nodes_.size() >= count;
  }
  // The element at `index`, or null past the last.
  pugi::xml_node At(long index) {
    if (index < 0) return pugi::xml_node();
    FindUpTo(static_cast<std::size_t>(index));
    return static_cast<std::size_t>(index) < nodes_.size() ? nodes_[static_cast<std::size_t>(index)] : pugi::xml_node();
  }
  // Gives the pages of the text that only the elements from `first` to
  // before `end` hold back to the system: they are read no more.
  void ReleaseText(long first, long end);

 private:
  // Finds the elements up to the one at `index`, or up to the last.
  void FindUpTo(std::size_t index);

  const ParsedTree& tree_;
  const std::string name_;
  const NameWords name_words_;
  std::unique_ptr<ChildWalk> walk_;  // null once every element is found
  std::vector<pugi::xml_node> nodes_;
};

}  // namespace orvel::xml::pugi_dom
