#include "xml/pugi/element_list.h"

#include <cstdint>
#include <span>
#include <utility>

#include "platform/file_system.h"

namespace orvel::xml::pugi_dom {
namespace {

// Asks for the memory `ahead` bytes past `at` to be brought into the cache.
void PrefetchAhead(const void* at, std::uintptr_t ahead) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + ahead));
}

}  // namespace

ElementList::ElementList(const ParsedTree& tree, pugi::xml_node parent, std::string name)
    : tree_(tree), name_(std::move(name)), name_words_(name_), walk_(std::make_unique<ChildWalk>(tree, parent)) {}

void ElementList::FindUpTo(std::size_t index) {
  // Parsed elements lie in document order, a few hundred bytes apart, both in
  // pugixml's pages and, by their names, in the parsed text: past the first
  // few thousand, which are likely still in the cache, what comes a few dozen
  // elements on is asked for now, or every element waits for memory.
  constexpr std::size_t kCachedNodes = 2048;
  constexpr std::uintptr_t kNodesAhead = 8192, kNamesAhead = 4096;
  const std::span<const char> text = tree_.parsed_text();
  while (walk_ && nodes_.size() <= index) {
    const pugi::xml_node child = walk_->Next();
    if (!child) {
      walk_.reset();
      return;
    }
    const char* const name = child.name();
    if (nodes_.size() >= kCachedNodes) {
      PrefetchAhead(child.internal_object(), kNodesAhead);
      PrefetchAhead(name, kNamesAhead);
    }
    if (child.type() == pugi::node_element && name_words_.Match(name, ReadableBytesFrom(text, name), name_.c_str())) {
      nodes_.push_back(child);
    }
  }
}

// An element's names and values lie in the text from its own name to the
// next element's; the text of the last one, whose end is not known, is kept.
void ElementList::ReleaseText(long first, long end) {
  const std::span<char> text = tree_.parsed_text();
  if (text.empty() || first < 0 || end <= first) return;
  FindUpTo(static_cast<std::size_t>(end));
  if (static_cast<std::size_t>(end) > nodes_.size()) return;
  // Up to the name of the element after the last, or of the last where none follows.
  const auto bound = static_cast<std::size_t>(end) == nodes_.size() ? nodes_.size() - 1 : static_cast<std::size_t>(end);
  const char* const from = nodes_[static_cast<std::size_t>(first)].name();
  const char* const to = nodes_[bound].name();
  if (from < text.data() || to > text.data() + text.size() || to <= from) return;
  platform::ReleaseWholePages(text.data() + (from - text.data()), static_cast<std::size_t>(to - from));
}

}  // namespace orvel::xml::pugi_dom
