#include "document/subtitle_document.h"

#include <algorithm>
#include <utility>

namespace orvel {

using xml::DomNode;
using xml::DomNodePtr;
using xml::XmlDocumentHelper;

namespace {

// Makes a new child element current for the attribute writes of `write`.
template <typename Write>
void WriteElement(XmlDocumentHelper& document, DomNode* parent, const char* name, Write write) {
  DomNodePtr element = document.CreateChildElement(parent, name);
  document.SelectElement(element.get());
  write();
  document.ClearSelection();
}

void WriteStyle(XmlDocumentHelper& d, DomNode* attributes, const SubtitleStyle& s) {
  WriteElement(d, attributes, "Font", [&] {
    d.SetAttributeTextW("Name", s.font_name);
    d.SetAttributeBool("Italic", s.font_italic);
    d.SetAttributeBool("Bold", s.font_bold);
    d.SetAttributeBool("Charset", s.font_charset);  // "true" for any set other than 0
    d.SetAttributeFloat("Height", s.font_height);
  });
  WriteElement(d, attributes, "Face", [&] {
    d.SetAttributeBool("Enable", s.face_enable);
    d.SetAttributeUInt32("Color", s.face_color);
    d.SetAttributeInt32("Alpha", s.face_alpha);
  });
  WriteElement(d, attributes, "Border", [&] {
    d.SetAttributeBool("Enable", s.border_enable);
    d.SetAttributeUInt32("Color", s.border_color);
    d.SetAttributeInt32("Alpha", s.border_alpha);
    d.SetAttributeInt32("Size", s.border_size);
  });
  WriteElement(d, attributes, "Shadow", [&] {
    d.SetAttributeBool("Enable", s.shadow_enable);
    d.SetAttributeUInt32("Color", s.shadow_color);
    d.SetAttributeInt32("Alpha", s.shadow_alpha);
    d.SetAttributeInt32("BlurRadius", s.shadow_blur_radius);
    d.SetAttributeFloat("OffsetX", s.shadow_offset_x);
    d.SetAttributeFloat("OffsetY", s.shadow_offset_y);
    d.SetAttributeUInt32("Direction", s.shadow_direction);
    d.SetAttributeBool("Fill", s.shadow_fill);
  });
  WriteElement(d, attributes, "Paragraph", [&] {
    d.SetAttributeUInt32("Alignment", s.alignment);
    d.SetAttributeInt32("AspectX", s.aspect_x);
    d.SetAttributeInt32("AspectY", s.aspect_y);
  });
}

// Makes the first child of that name current for the reads of `read`; with no
// such child nothing is current and every read gives its failure value.
template <typename Read>
void ReadElement(XmlDocumentHelper& document, DomNode* parent, const char* name, Read read) {
  DomNodePtr element = document.FindChild(parent, name);
  document.SelectElement(element.get());
  read();
  document.ClearSelection();
}

void ReadStyle(XmlDocumentHelper& d, DomNode* attributes, SubtitleStyle& s) {
  ReadElement(d, attributes, "Font", [&] {
    std::int32_t capacity = kFontNameUnits;
    d.GetAttributeTextW("Name", s.font_name, &capacity);
    d.GetAttributeBool("Italic", &s.font_italic);
    d.GetAttributeBool("Bold", &s.font_bold);
    d.GetAttributeBool("Charset", &s.font_charset);
    d.GetAttributeFloat("Height", &s.font_height);
  });
  // The colours and sizes of a part count only while the part is enabled.
  ReadElement(d, attributes, "Face", [&] {
    d.GetAttributeBool("Enable", &s.face_enable);
    if (s.face_enable == 0) return;
    d.GetAttributeInt32("Color", &s.face_color);
    d.GetAttributeInt32("Alpha", &s.face_alpha);
  });
  ReadElement(d, attributes, "Border", [&] {
    d.GetAttributeBool("Enable", &s.border_enable);
    if (s.border_enable == 0) return;
    d.GetAttributeInt32("Color", &s.border_color);
    d.GetAttributeInt32("Alpha", &s.border_alpha);
    d.GetAttributeInt32("Size", &s.border_size);
  });
  ReadElement(d, attributes, "Shadow", [&] {
    d.GetAttributeBool("Enable", &s.shadow_enable);
    if (s.shadow_enable == 0) return;
    d.GetAttributeInt32("Color", &s.shadow_color);
    d.GetAttributeInt32("Alpha", &s.shadow_alpha);
    d.GetAttributeFloat("OffsetX", &s.shadow_offset_x);
    d.GetAttributeFloat("OffsetY", &s.shadow_offset_y);
    d.GetAttributeInt32("BlurRadius", &s.shadow_blur_radius);
    d.GetAttributeInt32("Direction", &s.shadow_direction);
    d.GetAttributeBool("Fill", &s.shadow_fill);
  });
  ReadElement(d, attributes, "Paragraph", [&] {
    d.GetAttributeInt32("Alignment", &s.alignment);
    d.GetAttributeInt32("AspectX", &s.aspect_x);
    d.GetAttributeInt32("AspectY", &s.aspect_y);
  });
}

// The text of the current element's String into `text`, whose storage is
// reused from entry to entry: one length query, one copy.
void ReadEntryText(XmlDocumentHelper& document, WideString& text) {
  text.clear();
  std::int32_t needed = 0;
  if (document.GetAttributeTextW("String", nullptr, &needed) < 0 || needed <= 1) return;
  text.resize(static_cast<std::size_t>(needed));
  if (document.GetAttributeTextW("String", text.data(), &needed) < 0) {
    text.clear();
    return;
  }
  text.resize(static_cast<std::size_t>(needed) - 1);
}

}  // namespace

HRESULT BuildDocument(XmlDocumentHelper& document, const SubtitleStyle& style,
                      const SubtitleList& entries) {
  if (entries.empty()) return E_FAIL;
  DomNodePtr title = document.CreateRootElement("Title");
  DomNodePtr attributes = document.CreateChildElement(title.get(), "SubtitleAttributes");
  WriteStyle(document, attributes.get(), style);
  DomNodePtr list = document.CreateChildElement(title.get(), "SubtitleList");
  for (const SubtitleEntry& entry : entries) {
    WriteElement(document, list.get(), "Subtitle", [&] {
      document.SetAttributeInt32("Id", entry.id);
      document.SetAttributeInt64("StartTime", entry.start_time);
      document.SetAttributeInt64("EndTime", entry.end_time);
      document.SetAttributeFloat("PositionX", entry.position_x);
      document.SetAttributeFloat("PositionY", entry.position_y);
      document.SetAttributeTextW("String", entry.text.c_str());
    });
  }
  return S_OK;
}

bool ReadDocument(XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries) {
  DomNodePtr title = document.FindRoot("Title");
  if (!title) return false;
  DomNodePtr attributes = document.FindChild(title.get(), "SubtitleAttributes");
  if (!attributes) return false;
  ReadStyle(document, attributes.get(), style);

  DomNodePtr list = document.FindChild(title.get(), "SubtitleList");
  xml::DomNodeListPtr subtitles = document.FindChildren(list.get(), "Subtitle");
  if (!subtitles) return false;
  const long count = subtitles->Length();
  entries.Clear();
  entries.Reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  WideString text;
  for (long i = 0; i < count; ++i) {
    DomNodePtr subtitle = subtitles->NextNode();
    if (!subtitle) continue;
    document.SelectElement(subtitle.get());
    std::int32_t id;
    std::int64_t start_time, end_time;
    float position_x, position_y;
    document.GetAttributeInt32("Id", &id);
    document.GetAttributeInt64("StartTime", &start_time);
    document.GetAttributeInt64("EndTime", &end_time);
    document.GetAttributeFloat("PositionX", &position_x);
    document.GetAttributeFloat("PositionY", &position_y);
    ReadEntryText(document, text);
    document.ClearSelection();
    entries.Append(id, WithCarriageReturns(text), start_time, end_time, position_x, position_y);
  }
  return true;
}

WideString WithCarriageReturns(WideStringView text) {
  std::size_t line_breaks = 0;
  for (WideChar c : text) line_breaks += c == '\n' ? 1 : 0;  // a loop the compiler vectorises
  if (line_breaks == 0) return WideString(text);  // most texts: one line
  WideString result(text.size() + line_breaks, WideChar{});
  WideChar* out = result.data();
  const WideChar* const end = text.data() + text.size();
  for (const WideChar* line = text.data();;) {
    const WideChar* const line_end = std::find(line, end, WideChar('\n'));
    out = std::copy(line, line_end, out);
    if (line_end == end) break;
    *out++ = '\r';
    *out++ = '\n';
    line = line_end + 1;
  }
  return result;
}

}  // namespace orvel
