#include "document/document_reader.h"

#include <utility>

#include "document/subtitle_file.h"
#include "platform/processor_count.h"
#include "xml/xml_characters.h"
#include "xml/xml_document_helper.h"

namespace orvel::reader {

bool ReadDocument(const std::string& path, Document& document) {
  SubtitleList entries;
  {
    // The XML tree goes before the entries are handed on: only one of them is held at a time.
    xml::XmlDocumentHelper xml;
    if (LoadSubtitleFile(xml, document.style, entries, path.c_str()) != LoadOutcome::kReadWithEntries ||
        entries.empty()) {
      return false;
    }
  }
  document.entries = entries.TakeEntries();
  return true;
}

bool WriteDocument(const std::string& path, const Style& style, std::vector<Entry> entries) {
  SubtitleList list;
  list.Assign(std::move(entries));
  xml::XmlDocumentHelper xml;
  return SaveSubtitleFile(xml, style, list, path.c_str()) == S_OK;
}

bool IsXmlCharacter(char32_t code_point) { return xml::IsXmlCharacter(code_point); }

std::size_t UsableProcessors() { return platform::UsableProcessors(); }

}  // namespace orvel::reader
