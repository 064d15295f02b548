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

#include "host/subtitle_list.h"
#include "host/subtitle_style.h"
#include "orvel_subtitle.h"
#include "text/wide_string.h"
#include "xml/xml_document_helper.h"

namespace orvel {

// Adds the tree to a document that holds only the declaration. E_FAIL for an
// empty list, before the document is touched, and for any element or
// attribute the document refuses: a partial document is never saved. The
// Subtitle elements are only written, never read back from the document.
HRESULT BuildDocument(xml::XmlDocumentHelper& document, const SubtitleStyle& style, const SubtitleList& entries);

// Takes the values the document holds into the style and, once the document's
// SubtitleList is found, replaces the entries. Returns whether it got that far,
// which is when the engine is to receive the style.
bool ReadDocument(xml::XmlDocumentHelper& document, SubtitleStyle& style, SubtitleList& entries);

// How a load may cut a large document to parse it in parts: before its
// Subtitle elements.
xml::LoadInParts DocumentParts();

}  // namespace orvel
