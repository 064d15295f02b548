#include "document/subtitle_document.h"

#include <cstdint>
#include <span>
#include <variant>

#include "text/line_feeds.h"
#include "xml/entry_form.h"

namespace orvel {

using xml::DomNode;
using xml::DomNodePtr;
using xml::XmlDocumentHelper;

namespace {

// The style as the document holds it: one table for writing and reading.
// Attributes stand in the order they are written; a reader finds them by name.
using StyleField =
    std::variant<std::uint8_t SubtitleStyle::*, std::int32_t SubtitleStyle::*, std::uint32_t SubtitleStyle::*,
                 float SubtitleStyle::*, WideChar (SubtitleStyle::*)[kFontNameUnits]>;

struct StyleAttribute {
  const char* name;
  StyleField field;  // a one-byte field is written and read as a boolean
};

struct StyleElement {
  const char* name;
  // The first attribute is the part's Enable flag: the others are read only
  // while it reads true.
  bool gated;
  std::span<const StyleAttribute> attributes;
};

constexpr StyleAttribute kFont[] = {
    {"Name", &SubtitleStyle::font_name},
    {"Italic", &SubtitleStyle::font_italic},
    {"Bold", &SubtitleStyle::font_bold},
    {"Charset", &SubtitleStyle::font_charset},  // a flag in the document: "true" for any set but 0
    {"Height", &SubtitleStyle::font_height},
};
constexpr StyleAttribute kFace[] = {
    {"Enable", &SubtitleStyle::face_enable},
    {"Color", &SubtitleStyle::face_color},
    {"Alpha", &SubtitleStyle::face_alpha},
};
constexpr StyleAttribute kBorder[] = {
    {"Enable", &SubtitleStyle::border_enable},
    {"Color", &SubtitleStyle::border_color},
    {"Alpha", &SubtitleStyle::border_alpha},
    {"Size", &SubtitleStyle::border_size},
};
constexpr StyleAttribute kShadow[] = {
    {"Enable", &SubtitleStyle::shadow_enable},       {"Color", &SubtitleStyle::shadow_color},
    {"Alpha", &SubtitleStyle::shadow_alpha},         {"BlurRadius", &SubtitleStyle::shadow_blur_radius},
    {"OffsetX", &SubtitleStyle::shadow_offset_x},    {"OffsetY", &SubtitleStyle::shadow_offset_y},
    {"Direction", &SubtitleStyle::shadow_direction}, {"Fill", &SubtitleStyle::shadow_fill},
};
constexpr StyleAttribute kParagraph[] = {
    {"Alignment", &SubtitleStyle::alignment},
    {"AspectX", &SubtitleStyle::aspect_x},
    {"AspectY", &SubtitleStyle::aspect_y},
};
constexpr StyleElement kStyleElements[] = {
    {"Font", false, kFont},           {"Face", true, kFace}, {"Border", true, kBorder}, {"Shadow", true, kShadow},
    {"Paragraph", false, kParagraph},
};

// Overloads by field type, so that the table's variant picks the form.
HRESULT Write(XmlDocumentHelper& d, const char* name, const WideChar* text) { return d.SetAttributeTextW(name, text); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::uint8_t flag) { return d.SetAttributeBool(name, flag); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::int32_t value) { return d.SetAttributeInt32(name, value); }
HRESULT Write(XmlDocumentHelper& d, const char* name, std::uint32_t value) { return d.SetAttributeUInt32(name, value); }
HRESULT Write(XmlDocumentHelper& d, const char* name, float value) { return d.SetAttributeFloat(name, value); }

void Read(XmlDocumentHelper& d, const char* name, WideChar (&text)[kFontNameUnits]) {
  std::int32_t capacity = kFontNameUnits;
  d.GetAttributeTextW(name, text, &capacity);
}
void Read(XmlDocumentHelper& d, const char* name, std::uint8_t& flag) { d.GetAttributeBool(name, &flag); }
void Read(XmlDocumentHelper& d, const char* name, std::int32_t& value) { d.GetAttributeInt32(name, &value); }
void Read(XmlDocumentHelper& d, const char* name, std::uint32_t& value) { d.GetAttributeUInt32(name, &value); }
void Read(XmlDocumentHelper& d, const char* name, float& value) { d.GetAttributeFloat(name, &value); }

// A new child element made current for the attribute writes of `write`,
// which returns the first failure of them. Any failure fails the build.
template <typename WriteAttributes>
HRESULT WriteElement(XmlDocumentHelper& document, DomNode* parent, const char* name, WriteAttributes write) {
  DomNodePtr element = document.CreateChildElement(parent, name);
  if (!element || document.SelectElement(element.get()) < 0) return E_FAIL;
  const HRESULT result = write();
  document.ClearSelection();
  return result;
}

HRESULT WriteStyle(XmlDocumentHelper& document, DomNode* parent, const SubtitleStyle& style) {
  for (const StyleElement& element : kStyleElements) {
    const HRESULT result = WriteElement(document, parent, element.name, [&] {
      for (const StyleAttribute& attribute : element.attributes) {
        const HRESULT written =
            std::visit([&](auto field) { return Write(document, attribute.name, style.*field); }, attribute.field);
        if (written < 0) return written;
      }
      return S_OK;
    });
    if (result < 0) return result;
  }
  return S_OK;
}

// The first child of each style element's name is made current; without one
// nothing is current and every read gives its failure value.
void ReadStyle(XmlDocumentHelper& document, DomNode* parent, SubtitleStyle& style) {
  for (const StyleElement& element : kStyleElements) {
    DomNodePtr found = document.FindChild(parent, element.name);
    document.SelectElement(found.get());
    for (const StyleAttribute& attribute : element.attributes) {
      std::visit([&](auto field) { Read(document, attribute.name, style.*field); }, attribute.field);
      // The part's other values count only while it is enabled.
      if (element.gated && &attribute == &element.attributes.front() &&
          style.*std::get<std::uint8_t SubtitleStyle::*>(attribute.field) == 0) {
        break;
      }
    }
    document.ClearSelection();
  }
}

// An entry as the document holds it: a Subtitle element, its attributes in
// this order; a text's line feeds are read as CR LF.
constexpr xml::EntryField kEntryFields[] = {
    {"Id", &SubtitleEntry::id},
    {"StartTime", &SubtitleEntry::start_time},
    {"EndTime", &SubtitleEntry::end_time},
    {"PositionX", &SubtitleEntry::position_x},
    {"PositionY", &SubtitleEntry::position_y},
    {"String", &SubtitleEntry::text, LineFeeds::kAsCrLf},
};
constexpr xml::EntryForm kEntryForm{"Subtitle", kEntryFields};

}  // namespace

HRESULT BuildDocument(XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries) {
  if (entries.empty()) return E_FAIL;
  DomNodePtr title = document.CreateRootElement("Title");
  DomNodePtr attributes = document.CreateChildElement(title.get(), "SubtitleAttributes");
  if (!attributes || WriteStyle(document, attributes.get(), style) < 0) return E_FAIL;
  DomNodePtr list = document.CreateChildElement(title.get(), "SubtitleList");
  if (!list) return E_FAIL;
  return document.WriteEntries(list.get(), kEntryForm, entries) < 0 ? E_FAIL : S_OK;
}

bool ReadDocument(XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries) {
  DomNodePtr title = document.FindRoot("Title");
  if (!title) return false;
  DomNodePtr attributes = document.FindChild(title.get(), "SubtitleAttributes");
  if (!attributes) return false;
  ReadStyle(document, attributes.get(), style);
  DomNodePtr list = document.FindChild(title.get(), "SubtitleList");
  return document.ReadEntries(list.get(), kEntryForm, entries) >= 0;
}

xml::LoadInParts DocumentParts() { return {.at = kEntryForm.element, .entries = &kEntryForm}; }

}  // namespace orvel
