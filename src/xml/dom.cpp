// The seam's plain entry list: a walk through the DOM's own operations,
// which a backend may replace by a faster one.
#include "xml/dom.h"

#include <utility>
#include <vector>

namespace orvel::xml {

HRESULT DomDocument::ReadEntries(DomNode& list, const EntryForm& form, SubtitleList& entries) {
  DomNodeListPtr nodes;
  if (list.SelectNodes(DomName{form.element, {}}, &nodes) < 0 || !nodes) return E_FAIL;
  // Each entry read takes the place of an earlier one, whose text's storage
  // the new text may reuse. The list keeps its room.
  std::vector<SubtitleEntry> read = entries.TakeEntries();
  EntryFieldReader reader;
  DomAttributesPtr attributes;
  WideString value;
  std::size_t count = 0;
  for (DomNodePtr node = nodes->NextNode(); node; node = nodes->NextNode(), ++count) {
    if (count == read.size()) read.emplace_back();
    EntryFieldReader::Renew(read[count]);
    // A node without attributes reads as one without any of the fields.
    if (node->GetAttributes(&attributes) < 0) attributes.reset();
    for (const EntryField& field : form.fields) {
      const bool found = attributes && attributes->GetValue(DomName{field.name, {}}, value);
      reader.FromUtf16(field, found ? &value : nullptr, read[count]);
    }
  }
  read.resize(count);
  entries.Assign(std::move(read));
  return S_OK;
}

HRESULT DomDocument::WriteEntries(DomNode& list, WideStringView separator, const EntryForm& form,
                                  const SubtitleList& entries) {
  EntryFieldWriter writer;
  DomAttributesPtr attributes;
  WideString ascii;
  for (const SubtitleEntry& entry : entries) {
    DomNodePtr element = CreateElement(DomName{form.element, {}});
    if (!element) return E_FAIL;
    DomNodePtr text = CreateTextNode(separator);
    if (!text || list.AppendChild(*text) < 0 || list.AppendChild(*element) < 0) return E_FAIL;
    if (element->GetAttributes(&attributes) < 0 || !attributes) return E_FAIL;
    for (const EntryField& field : form.fields) {
      const EntryFieldWriter::Value value = writer.Of(field, entry);
      if (value.ascii) ascii.assign(value.bytes.begin(), value.bytes.end());
      const HRESULT result = attributes->SetValue(DomName{field.name, {}}, value.ascii ? ascii : value.text);
      if (result < 0) return result;
    }
  }
  return S_OK;
}

}  // namespace orvel::xml
