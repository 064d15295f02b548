// The file the pugixml backend saves, written straight from the calls that
// describe its tree: UTF-16 LE with a byte order mark, raw format, the
// declaration first, attribute values escaped as pugixml escapes them.
#pragma once

#include <memory>

#include "xml/dom.h"

namespace orvel::xml {

std::unique_ptr<DomFileWriter> CreatePugiFileWriter();

}  // namespace orvel::xml
