// The pugixml backend's write of a whole entry list: the elements made and
// serialised only as the file is saved, in runs on several threads for a
// long list, and spliced into the file where the list stands.
#pragma once

#include <pugixml.hpp>

#include <string>

#include "host/subtitle_list.h"
#include "xml/entry_form.h"
#include "xml/pugi/entry_work.h"
#include "xml/pugi/spliced_save.h"

namespace orvel::xml::pugi_dom {

// As DomDocument::WriteEntries writes them under `list`, an element of the
// document whose save `save` splices them into; `separator` in UTF-8. The
// form and the entries are read when the document is saved.
void WriteEntryList(SplicedSave& save, pugi::xml_node list, const std::string& separator, const EntryForm& form,
                    const SubtitleList& entries, const EntryWork& work);

}  // namespace orvel::xml::pugi_dom
