// The elements of an entry form in a tree parsed whole, noted while the parse
// is checked for repeated attributes: those under the parent of the first one
// found, and for each whose attributes are the form's fields in the form's
// order (as every saved document writes them), where their values lie in the
// parsed text. The entry read then takes those with no walk of its own.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "xml/entry_form.h"
#include "xml/pugi/name_words.h"

namespace orvel::xml::pugi_dom {

class EntryIndex {
 public:
  static constexpr std::size_t kMostFields = 6;
  // Where an element's name lies in the parsed text, and each field's value
  // as its distance from there; none (0) where the element is read itself.
  struct Element {
    std::uint32_t name;
    std::uint16_t values[kMostFields];
  };

  // Readies the index for the check of a tree parsed in `text`; a form it
  // cannot hold (more fields than it keeps, or a name twice) is not indexed.
  void Start(const EntryForm* form, std::span<const char> text);
  void Clear();
  // Whether `element`, a child of `parent`, repeats an attribute: each element
  // is checked so, in document order. Those of the form are noted.
  bool RepeatsAnAttribute(pugi::xml_node parent, pugi::xml_node element);

  // The form indexed, or null; the parent whose elements of it are noted.
  const EntryForm* form() const { return form_; }
  pugi::xml_node parent() const { return parent_; }
  std::span<const Element> elements() const { return elements_; }
  // The elements read themselves, in order.
  std::span<const pugi::xml_node> others() const { return others_; }

 private:
  bool Note(pugi::xml_node element, const char* name);

  const EntryForm* form_ = nullptr;
  std::span<const char> text_;
  NameWords element_name_;
  std::array<NameWords, kMostFields> field_names_;
  pugi::xml_node parent_;
  std::vector<Element> elements_;
  std::vector<pugi::xml_node> others_;
};

}  // namespace orvel::xml::pugi_dom
