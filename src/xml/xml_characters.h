// The characters an XML 1.0 document may hold. A value with any other (C0
// controls but tab, LF and CR; U+FFFE, U+FFFF; lone surrogates) would make
// the whole file unreadable to a conforming parser.
#pragma once

#include "text/wide_string.h"

namespace orvel::xml {

// Whether XML 1.0 allows the code point in a document.
bool IsXmlCharacter(char32_t code_point);

// `text` with every character XML 1.0 forbids replaced by U+FFFD: the text
// itself when it holds none, else a copy made in `storage`.
WideStringView WithXmlCharactersOnly(WideStringView text, WideString& storage);

}  // namespace orvel::xml
