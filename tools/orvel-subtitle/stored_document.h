// Subtitle documents read through the library's own document code: the style
// and every entry (id, text, times, position) as the file holds them, line
// breaks as LF.
#pragma once

#include <string>

#include "cues.h"
#include "document/document_reader.h"
#include "orvel_title_engine.h"

namespace tool {

struct StoredDocument {
  orvel::reader::Style style;
  Cues cues;  // placed at the stored position, by the placement model
};

// Throws a WorkError naming the file when it is not a document with entries.
StoredDocument ReadStoredDocument(const std::string& path);

// The font record an engine gets for the style.
orvel::TitleFontInfo FontRecord(const orvel::reader::Style& style);

}  // namespace tool
