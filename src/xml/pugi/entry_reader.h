// The pugixml backend's read of a whole entry list: straight from the parsed
// text, on several threads for a long list, giving back the pages of the
// text it is done with.
#pragma once

#include <pugixml.hpp>

#include "host/subtitle_list.h"
#include "xml/entry_form.h"
#include "xml/pugi/entry_work.h"
#include "xml/pugi/parsed_tree.h"

namespace orvel::xml::pugi_dom {

// As DomDocument::ReadEntries reads the children of `list`, an element of `tree`.
// A long list is read on `workers`.
void ReadEntryList(const ParsedTree& tree, pugi::xml_node list, const EntryForm& form, SubtitleList& entries,
                   const EntryWork& work, platform::WorkerPool& workers);

}  // namespace orvel::xml::pugi_dom
