// The pugixml backend's write of a whole entry list: the elements serialised
// as they are made, in shares on several threads for a long list, and
// spliced into the saved file where the list stands.
#pragma once

#include <pugixml.hpp>

#include "host/subtitle_list.h"
#include "xml/entry_form.h"
#include "xml/pugi/entry_work.h"
#include "xml/pugi/spliced_save.h"

namespace orvel::xml::pugi_dom {

// As DomDocument::WriteEntries writes them under `list`, an element or the
// document of the save that `save` splices.
void WriteEntryList(SplicedSave& save, pugi::xml_node list, const EntryForm& form, const SubtitleList& entries,
                    const EntryWork& work);

}  // namespace orvel::xml::pugi_dom
