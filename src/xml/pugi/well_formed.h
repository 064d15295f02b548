// What makes a parsed file a document beyond what pugixml checks, so that the
// portable DOM refuses what the platform DOM refuses: a document type, text
// outside the root, a repeated attribute, a declaration the bytes contradict.
#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace orvel::xml::pugi_dom {

class EntryIndex;

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Whether two attributes of one element under `top` (or of `element`) have
// one name, which makes a file no document; pugixml does not look. Depth
// first without recursion: a tree may be deep.
bool RepeatsAnAttribute(pugi::xml_node top);
// The same, noting the elements of the index's form as it goes.
bool RepeatsAnAttribute(pugi::xml_node top, EntryIndex& index);
bool RepeatsAnAttributeOf(pugi::xml_node element);

// What a file's bytes are, to hold its declaration to.
enum class Encoded { kUtf16, kUtf32, kUtf8WithMark, kUnmarked };
Encoded EncodedAs(pugi::xml_encoding parsed, bool from_utf16, bool utf8_mark);

// Whether the declaration's encoding, if it names one, can be what the bytes
// are: XML makes a file in another encoding than it declares no document.
bool DeclarationFits(const pugi::xml_document& document, Encoded bytes);

// A document with exactly one root element, no text outside it and no
// document type.
bool HasSingleRoot(const pugi::xml_document& document);

}  // namespace orvel::xml::pugi_dom
