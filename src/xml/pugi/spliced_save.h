// The save of a document whose entry lists stand apart from its tree: each
// list's children made while the file is written, serialised through one
// reused text node and element, and spliced into pugixml's output where the
// list's place stands.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/worker_threads.h"
#include "text/wide_string.h"
#include "xml/dom.h"
#include "xml/pugi/allocated.h"
#include "xml/pugi/piece_writer.h"
#include "xml/pugi/runs_in_order.h"

namespace orvel::xml::pugi_dom {

// A text node and an element after it, appended to `place`.
pugi::xml_node AppendTextAndElementAt(pugi::xml_node place, const char* text, const char* name);

// An element an entry writer fills for child after child. The attributes
// before `stale` are this child's; from `stale` on they are the last child's,
// each reused in place while this child's names come in the same order.
class ReusedElement {
 public:
  explicit ReusedElement(pugi::xml_node element) : element_(element) {}
  pugi::xml_node element() const { return element_; }
  void Restart() { stale_ = element_.first_attribute(); }

  // As a fresh element would take it: a name set again replaces its value.
  void Set(const char* name, std::string_view bytes) {
    pugi::xml_attribute attribute;
    if (stale_ && std::strcmp(stale_.name(), name) == 0) {
      attribute = std::exchange(stale_, stale_.next_attribute());
    } else {
      for (pugi::xml_attribute set = element_.first_attribute(); set != stale_; set = set.next_attribute()) {
        if (std::strcmp(set.name(), name) == 0) {
          attribute = set;
          break;
        }
      }
      if (!attribute) {
        DropStale();
        attribute = Allocated(element_.append_attribute(name));
      }
    }
    Allocated(attribute.set_value(bytes.data(), bytes.size()));
  }

  // What the last child set and this one did not.
  void DropStale() {
    while (stale_) element_.remove_attribute(std::exchange(stale_, stale_.next_attribute()));
  }

 private:
  pugi::xml_node element_;
  pugi::xml_attribute stale_;
};

// Writes each child, once complete, as pugixml writes it into `out`, through
// one text node and element reused from child to child: children that are
// never read back need no nodes of their own.
class ChildSerializer {
 public:
  ChildSerializer(const std::string& text, const char* name)
      : reused_(AppendTextAndElementAt(scratch_, text.c_str(), name)) {}
  ChildSerializer(const ChildSerializer&) = delete;  // reused_ is in scratch_
  ChildSerializer& operator=(const ChildSerializer&) = delete;

  ReusedElement& element() { return reused_; }
  // The element ready for the next child, after the last one written into `out`.
  void Next(pugi::xml_writer& out) {
    Complete(out);
    reused_.Restart();
    pending_ = true;
  }
  void Complete(pugi::xml_writer& out) {
    if (!std::exchange(pending_, false)) return;
    reused_.DropStale();
    scratch_.save(out, "", kSaveFlags, pugi::encoding_utf8);
  }

 private:
  pugi::xml_document scratch_;
  ReusedElement reused_;
  bool pending_ = false;
};

class SplicedSave {
 public:
  // A place among the children of `parent` for `content`.
  void AddPlace(pugi::xml_node parent, PlaceContent content);
  void Clear() { places_.clear(); }

  // `document` into the file at `path`, in the encoding its declaration
  // names; the children of places are made, and encoded, on `workers`.
  HRESULT Save(const pugi::xml_document& document, const WideString& path, platform::WorkerPool& workers) const;

 private:
  struct Place {
    pugi::xml_node node;
    PlaceContent content;
  };
  void WriteSpliced(pugi::xml_node node, PieceWriter& out, platform::WorkerPool& workers) const;
  bool HoldsAPlace(pugi::xml_node node) const;

  std::vector<Place> places_;
};

}  // namespace orvel::xml::pugi_dom
