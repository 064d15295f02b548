// The loaded document's tree: a file read and parsed whole or in parts on
// the load's workers, and the walk over children that crosses from the document
// into the trees of the parts.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "text/wide_string.h"
#include "xml/dom.h"
#include "xml/pugi/entry_index.h"

namespace orvel::xml::pugi_dom {

// How many bytes from `at` on may be read: up to the end of `text` for a name
// or value parsed where it lies there, else none past its terminator.
inline std::size_t ReadableBytesFrom(std::span<const char> text, const char* at) {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(at) - reinterpret_cast<std::uintptr_t>(text.data());
  return offset < text.size() ? text.size() - offset : 0;
}

class ParsedTree {
 public:
  // S_OK, or S_FALSE for a file that cannot be read or is no document (the
  // tree is then empty); std::bad_alloc for one too large for memory.
  HRESULT Load(const WideString& path, const LoadInParts& parts, platform::WorkerPool& workers);
  void Clear();

  pugi::xml_document& document() { return document_; }
  const pugi::xml_document& document() const { return document_; }
  // The loaded file's text, when the tree was parsed in it.
  std::span<char> parsed_text() const { return parsed_text_; }
  // The entries of the load's form as the check found them; forgotten once the tree changes.
  const EntryIndex& entry_index() const { return entry_index_; }
  void TreeChanged() { entry_index_.Clear(); }

 private:
  friend class ChildWalk;
  enum class Parted { kLoaded, kNotCut, kToReadAgain };

  static bool ReadText(const WideString& path, platform::FileBytes* text, bool* utf8, platform::WorkerPool& workers);
  HRESULT LoadWhole(platform::FileBytes bytes, bool converted, const EntryForm* form);
  Parted LoadParts(platform::FileBytes& text, const char* name, std::size_t count, platform::WorkerPool& workers);

  // The text of a document loaded in parts, which their trees point into.
  platform::FileBytes text_;
  pugi::xml_document document_;
  // The trees of the parts, and the node of the document in whose place they stand.
  std::vector<std::unique_ptr<pugi::xml_document>> parts_;
  pugi::xml_node parts_place_;
  std::span<char> parsed_text_;
  EntryIndex entry_index_;
};

// The children of a node one after another in document order, those of the
// parts where the place holder of the parts stands.
class ChildWalk {
 public:
  ChildWalk(const ParsedTree& tree, pugi::xml_node node) : tree_(tree), outer_(node.first_child()) {}
  // The next child, or null after the last.
  pugi::xml_node Next() {
    for (;;) {
      if (in_parts_) {
        if (inner_) return std::exchange(inner_, inner_.next_sibling());
        if (++part_ < tree_.parts_.size()) {
          inner_ = tree_.parts_[part_]->first_child();
          continue;
        }
        in_parts_ = false;
        outer_ = outer_.next_sibling();
      }
      if (!outer_) return outer_;
      if (outer_ != tree_.parts_place_) return std::exchange(outer_, outer_.next_sibling());
      in_parts_ = true;
      part_ = 0;
      inner_ = tree_.parts_.empty() ? pugi::xml_node() : tree_.parts_.front()->first_child();
    }
  }

 private:
  const ParsedTree& tree_;
  pugi::xml_node outer_;  // the next child of the node, or the place holder of the parts
  bool in_parts_ = false;
  std::size_t part_ = 0;
  pugi::xml_node inner_;  // among the parts: the next child of part `part_`
};

// The children of `node` as ChildWalk gives them; `visit` returns false to stop.
template <typename Visit>
void VisitChildren(const ParsedTree& tree, pugi::xml_node node, Visit visit) {
  ChildWalk walk(tree, node);
  for (pugi::xml_node child = walk.Next(); child; child = walk.Next()) {
    if (!visit(child)) return;
  }
}

}  // namespace orvel::xml::pugi_dom
