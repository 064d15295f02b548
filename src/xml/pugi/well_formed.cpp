#include "xml/pugi/well_formed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "xml/pugi/entry_index.h"
#include "xml/pugi/name_words.h"

namespace orvel::xml::pugi_dom {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool RepeatsAnAttributeOf(pugi::xml_node element) {
  constexpr std::size_t kComparedInPairs = 16;
  const char* names[kComparedInPairs];
  std::uint64_t first_bytes = 0;  // a bit for each first byte seen, modulo 64
  std::size_t count = 0;
  // Past the last attribute pugixml gives an empty name, as the entry reader
  // relies on: one call an attribute less.
  for (pugi::xml_attribute attribute = element.first_attribute();; attribute = attribute.next_attribute()) {
    const char* const name = attribute.name();
    if (*name == '\0') return false;
    if (count == kComparedInPairs) {
      std::vector<std::string_view> all;
      for (const pugi::xml_attribute each : element.attributes()) all.emplace_back(each.name());
      std::sort(all.begin(), all.end());
      return std::adjacent_find(all.begin(), all.end()) != all.end();
    }
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned char>(*name) & 63);
    if ((first_bytes & bit) != 0) {
      for (std::size_t i = 0; i < count; ++i) {
        if (SameName(names[i], name)) return true;
      }
    }
    first_bytes |= bit;
    names[count++] = name;
  }
}

namespace {

// `repeats(parent, element)` for each element under `top`, depth first
// without recursion, until one is true.
template <typename Repeats>
bool AnyElementRepeats(pugi::xml_node top, Repeats repeats) {
  pugi::xml_node parent = top;
  pugi::xml_node node = top.first_child();
  pugi::xml_node_type type = node.type();
  while (type != pugi::node_null) {
    if (type == pugi::node_element) {
      if (repeats(parent, node)) return true;
      const pugi::xml_node child = node.first_child();
      if (const pugi::xml_node_type child_type = child.type(); child_type != pugi::node_null) {
        parent = node;
        node = child;
        type = child_type;
        continue;
      }
    }
    // On to the next sibling of the node, or of the nearest node above it.
    for (;;) {
      const pugi::xml_node next = node.next_sibling();
      type = next.type();
      if (type != pugi::node_null) {
        node = next;
        break;
      }
      node = parent;
      if (node == top) return false;
      parent = node.parent();
    }
  }
  return false;
}

}  // namespace

bool RepeatsAnAttribute(pugi::xml_node top) {
  return AnyElementRepeats(top, [](pugi::xml_node, pugi::xml_node element) { return RepeatsAnAttributeOf(element); });
}

bool RepeatsAnAttribute(pugi::xml_node top, EntryIndex& index) {
  return AnyElementRepeats(top, [&index](pugi::xml_node parent, pugi::xml_node element) {
    return index.RepeatsAnAttribute(parent, element);
  });
}

Encoded EncodedAs(pugi::xml_encoding parsed, bool from_utf16, bool utf8_mark) {
  if (from_utf16 || parsed == pugi::encoding_utf16_le || parsed == pugi::encoding_utf16_be) return Encoded::kUtf16;
  if (parsed == pugi::encoding_utf32_le || parsed == pugi::encoding_utf32_be) return Encoded::kUtf32;
  return utf8_mark ? Encoded::kUtf8WithMark : Encoded::kUnmarked;
}

bool DeclarationFits(const pugi::xml_document& document, Encoded bytes) {
  const pugi::xml_node first = document.first_child();
  const std::string_view declared =
      first.type() == pugi::node_declaration ? first.attribute("encoding").value() : std::string_view();
  if (declared.empty()) return true;
  const auto starts = [declared](std::string_view prefix) {
    return declared.size() >= prefix.size() && EqualsIgnoringCase(declared.substr(0, prefix.size()), prefix);
  };
  const bool sixteen = starts("UTF-16") || starts("UCS-2") || starts("ISO-10646-UCS-2");
  const bool thirty_two = starts("UTF-32") || starts("UCS-4") || starts("ISO-10646-UCS-4");
  switch (bytes) {
    case Encoded::kUtf16:
      return sixteen;
    case Encoded::kUtf32:
      return thirty_two;
    case Encoded::kUtf8WithMark:
      return EqualsIgnoringCase(declared, "UTF-8");
    case Encoded::kUnmarked:
      break;
  }
  return !sixteen && !thirty_two;
}

bool HasSingleRoot(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node node : document.children()) {
    const auto type = node.type();
    if (type == pugi::node_element) ++elements;
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_doctype) return false;
  }
  return elements == 1;
}

}  // namespace orvel::xml::pugi_dom
