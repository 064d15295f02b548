// The seam to the XML DOM: the operations XmlDocumentHelper needs of a
// document, as abstract classes, and one bulk operation pair, the read and
// the write of a whole entry list, whose plain walk (dom.cpp) a backend may
// replace. Exactly one backend is compiled in (pugi/ on Linux, com/ on
// Windows) and provides CreateDomDocument.
//
// What callers rely on, whatever the backend:
// - Load replaces the whole document. A missing, unreadable or not well-formed
//   file gives S_FALSE and an empty document; only a failure of the call
//   itself is negative. Nothing but the named file is ever read.
// - A document takes one root element; a second is refused with a failure.
// - Attributes stand in the order set; setting a name again replaces the value.
// - A plain name as query selects the child elements of exactly that name,
//   letter case included, in document order.
// - Save writes the declaration first and encodes the file as it names
//   (UTF-16 with a byte order mark); line breaks inside attribute values are
//   written as character references so that they survive a load.
#pragma once

#include <cstddef>
#include <memory>

#include "host/subtitle_list.h"
#include "orvel_subtitle.h"
#include "text/wide_string.h"
#include "xml/entry_form.h"

namespace orvel::xml {

// A name of an element or attribute, in one of two forms: terminated plain
// ASCII bytes, which nearly every name is and a UTF-8 backend takes as they
// are, or else UTF-16.
struct DomName {
  const char* ascii = nullptr;  // the name, when set
  WideStringView utf16;         // the name otherwise
};

// Where a backend may cut a large file to parse it in parts, each on a thread
// of its own: before the start tags of the elements named `at` (plain ASCII),
// which a document holds many of side by side. The tree is the one a parse in
// one piece gives; a file whose shape does not allow the cuts is parsed so.
struct LoadInParts {
  const char* at = nullptr;  // none: in one piece
  std::size_t bytes_per_part = std::size_t{1} << 19;
  // The form of the entries a ReadEntries after the load reads, if known: a
  // backend may note where their values lie as it checks the parsed file.
  const EntryForm* entries = nullptr;
};

class DomNode;
class DomNodeList;
class DomAttributes;
using DomNodePtr = std::unique_ptr<DomNode>;
using DomNodeListPtr = std::unique_ptr<DomNodeList>;
using DomAttributesPtr = std::unique_ptr<DomAttributes>;

// An element, a text node, the declaration, or the document itself.
class DomNode {
 public:
  virtual ~DomNode() = default;
  // `child` must come from the same document; on success it refers to the
  // node in its new place.
  virtual HRESULT AppendChild(DomNode& child) = 0;
  // A backend may rebind the object `*attributes` already holds instead of
  // making another.
  virtual HRESULT GetAttributes(DomAttributesPtr* attributes) = 0;
  // Null with a non-negative result when nothing matches.
  virtual HRESULT SelectSingleNode(const DomName& name, DomNodePtr* node) = 0;
  virtual HRESULT SelectNodes(const DomName& name, DomNodeListPtr* nodes) = 0;
};

class DomNodeList {
 public:
  virtual ~DomNodeList() = default;
  virtual long Length() = 0;
  // The next node in document order, or null after the last.
  virtual DomNodePtr NextNode() = 0;
};

// The attribute set of one node.
class DomAttributes {
 public:
  virtual ~DomAttributes() = default;
  // Puts the value into `value`, whose storage is reused, so that a walk over
  // many elements allocates nothing per attribute. False, and `value` left
  // unspecified, when the node has no attribute of that name.
  virtual bool GetValue(const DomName& name, WideString& value) = 0;
  virtual HRESULT SetValue(const DomName& name, WideStringView value) = 0;
};

// What the steps of one load or save share (the file's load, then the read of
// its entries; the entries' write, then the save), held by the caller from
// the first step to the last and let go before the document is: a backend's
// threads, joined when it goes.
class DomWork {
 public:
  virtual ~DomWork() = default;
};
using DomWorkPtr = std::unique_ptr<DomWork>;

class DomDocument {
 public:
  virtual ~DomDocument() = default;
  virtual DomNodePtr AsNode() = 0;
  // Free nodes, not yet in the tree; null on failure.
  virtual DomNodePtr CreateProcessingInstruction(WideStringView target, WideStringView data) = 0;
  virtual DomNodePtr CreateElement(const DomName& name) = 0;
  virtual DomNodePtr CreateTextNode(WideStringView text) = 0;
  virtual HRESULT Load(const WideString& path, const LoadInParts& parts) = 0;
  virtual HRESULT Save(const WideString& path) = 0;

  // Replaces `entries` with one entry for each child element of `list` that
  // `form` names, in document order, each field read from its attribute as
  // EntryFieldReader reads it (zero or empty where it is missing, as is what
  // the form does not name). The storage of the entries replaced may be reused. Negative, with `entries`
  // unchanged, when the children cannot be walked.
  virtual HRESULT ReadEntries(DomNode& list, const EntryForm& form, SubtitleList& entries);
  // Appends to `list`, for each entry in order, a `separator` text node and an
  // element of the form's name with each field as an attribute, written as
  // EntryFieldWriter writes it. The elements are only written, never read
  // back, and may be made only by the save: `form` and `entries` stay as they
  // are until the document is saved or reset. Negative on the first part the
  // document refuses.
  virtual HRESULT WriteEntries(DomNode& list, WideStringView separator, const EntryForm& form,
                               const SubtitleList& entries);
  // Null where the steps share nothing.
  virtual DomWorkPtr HoldWork() { return nullptr; }
};

// A new, empty document, or a failure code.
HRESULT CreateDomDocument(std::unique_ptr<DomDocument>* document);

}  // namespace orvel::xml
