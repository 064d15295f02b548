// Saving and loading a subtitle document at a path the caller names.
#pragma once

#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "xml/xml_document_helper.h"

namespace orvel {

// Every save starts from a document that holds only the declaration, so each
// writes the style and list of its moment. S_OK or E_FAIL; an empty list
// writes nothing and touches no file.
HRESULT SaveSubtitleFile(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                         const WideChar* path);
HRESULT SaveSubtitleFile(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                         const char* path);

enum class LoadOutcome {
  kFailed,           // the XML layer failed; nothing was read
  kNothingRead,      // the file is missing, unreadable or not well-formed; the host is unchanged
  kRead,             // a document was read as far as it went
  kReadWithEntries,  // the document's entry list was reached: the engine is to get the style
};

LoadOutcome LoadSubtitleFile(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                             const WideChar* path);
LoadOutcome LoadSubtitleFile(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                             const char* path);

}  // namespace orvel
