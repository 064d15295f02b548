// The subtitle document: the host's style and entries as an XML tree, built
// into and read from an XmlDocumentHelper.
//
//   Title
//     SubtitleAttributes: Font, Face, Border, Shadow, Paragraph
//     SubtitleList: one Subtitle per entry, in list order
//
// Every value is an attribute. Each element below Title is preceded by a CR LF
// text node; readers ignore text nodes and find elements by exact name.
#pragma once

#include <cstddef>

#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "text/wide_string.h"
#include "xml/xml_document_helper.h"

namespace orvel {

// A document of `threads_from` entries or more is read, and built, on
// several threads where its DOM allows it: one for every `entries_per_worker`
// entries at least (see platform::WorkersFor). A read of `release_from`
// entries or more, and of eight times `entries_per_release` at least, hands
// back the Subtitle elements it is done with that many at a time, so that the
// DOM may free them as it goes. A shorter list's text is small beside the
// system's work of taking it back, which on several threads stops every
// processor the process runs on to forget the pages.
struct WorkOptions {
  std::size_t entries_per_worker = 1024;
  std::size_t entries_per_release = 1024;
  std::size_t release_from = 32768;
  std::size_t threads_from = 8192;
};

// Adds the tree to a document that holds only the declaration. E_FAIL for an
// empty list, before the document is touched, and for any element or
// attribute the document refuses: a partial document is never saved. The
// Subtitle elements are only written, never read back from the document.
HRESULT BuildDocument(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries,
                      const WorkOptions& options = {});

// Takes the values the document holds into the style and, once the document's
// SubtitleList is found, replaces the entries. Returns whether it got that far,
// which is when the engine is to receive the style.
bool ReadDocument(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries,
                  const WorkOptions& options = {});

// How a load may cut a large document to parse it in parts: before its
// Subtitle elements.
xml::LoadInParts DocumentParts();

}  // namespace orvel
