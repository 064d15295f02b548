#include "xml/pugi/entry_index.h"

#include <cstring>
#include <limits>

#include "xml/pugi/parsed_tree.h"
#include "xml/pugi/well_formed.h"

namespace orvel::xml::pugi_dom {

void EntryIndex::Start(const EntryForm* form, std::span<const char> text) {
  Clear();
  if (form == nullptr || form->fields.empty() || form->fields.size() > kMostFields || text.size() > UINT32_MAX) return;
  for (std::size_t i = 0; i < form->fields.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (std::strcmp(form->fields[i].name, form->fields[j].name) == 0) return;
    }
    field_names_[i] = NameWords(form->fields[i].name);
  }
  form_ = form;
  text_ = text;
  element_name_ = NameWords(form->element);
}

void EntryIndex::Clear() {
  form_ = nullptr;
  text_ = {};
  parent_ = pugi::xml_node();
  std::vector<Element>().swap(elements_);
  std::vector<pugi::xml_node>().swap(others_);
}

bool EntryIndex::RepeatsAnAttribute(pugi::xml_node parent, pugi::xml_node element) {
  if (form_ == nullptr) return RepeatsAnAttributeOf(element);
  const char* const name = element.name();
  const std::size_t readable = ReadableBytesFrom(text_, name);
  if (readable == 0 || !element_name_.Match(name, readable, form_->element)) return RepeatsAnAttributeOf(element);
  if (!parent_) parent_ = parent;
  if (parent != parent_) return RepeatsAnAttributeOf(element);
  return !Note(element, name) && RepeatsAnAttributeOf(element);
}

// Notes an element of the form; true where its attributes are the form's
// fields in order, which repeat none since the form's names are distinct.
bool EntryIndex::Note(pugi::xml_node element, const char* name) {
  Element noted{static_cast<std::uint32_t>(name - text_.data()), {}};
  const std::size_t fields = form_->fields.size();
  std::size_t count = 0;
  for (pugi::xml_attribute attribute = element.first_attribute();; attribute = attribute.next_attribute(), ++count) {
    const char* const attribute_name = attribute.name();
    if (*attribute_name == '\0') break;
    if (count == fields || !field_names_[count].Match(attribute_name, ReadableBytesFrom(text_, attribute_name),
                                                      form_->fields[count].name)) {
      count = 0;
      break;
    }
    // A value lies after its element's name; one too far from it is read with the element.
    const std::uintptr_t distance =
        reinterpret_cast<std::uintptr_t>(attribute.value()) - reinterpret_cast<std::uintptr_t>(name);
    if (distance == 0 || distance > std::numeric_limits<std::uint16_t>::max() ||
        distance >= ReadableBytesFrom(text_, name)) {
      count = 0;
      break;
    }
    noted.values[count] = static_cast<std::uint16_t>(distance);
  }
  const bool in_order = count == fields;
  if (!in_order) {
    noted.values[0] = 0;
    others_.push_back(element);
  }
  elements_.push_back(noted);
  return in_order;
}

}  // namespace orvel::xml::pugi_dom
