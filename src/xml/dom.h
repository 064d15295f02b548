// The seam to the XML DOM: the operations XmlDocumentHelper needs of a
// document, as abstract classes, and optional faster forms of some of them
// with plain defaults (dom.cpp), which only the pugixml backend replaces.
// Exactly one backend is compiled in (pugi/ on Linux, com/ on Windows) and
// provides CreateDomDocument.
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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "orvel_subtitle.h"
#include "text/wide_string.h"

namespace orvel::xml {

// A name of an element or attribute, in one of two forms: terminated plain
// ASCII bytes, which nearly every name is and a UTF-8 backend takes as they
// are, or else UTF-16.
struct DomName {
  const char* ascii = nullptr;  // the name, when set
  WideStringView utf16;         // the name otherwise
};

// Whether two terminated names are the same bytes. Names are a few bytes
// long: a plain loop beats the C library's vector comparison on them.
inline bool SameName(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// A name compared with held names sixteen bytes at once: the name and its
// terminator, when it has at most 15 bytes, as two little-endian words, and
// which of their bytes count.
class NameWords {
 public:
  constexpr explicit NameWords(std::string_view name) : size_(name.size()) {
    for (std::size_t i = 0; i <= size_ && i < 16; ++i) {
      const auto byte = static_cast<unsigned char>(i < size_ ? name[i] : '\0');
      words_[i / 8] |= std::uint64_t{byte} << (8 * (i % 8));
      counted_[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  // Whether the terminated name at `held`, of which `room` bytes may be read
  // (see DomAttributes::Utf8Attribute), is `name`, the one this was made
  // of: without a branch a byte where the room allows.
  bool Match(const char* held, std::size_t room, const char* name) const {
    if constexpr (std::endian::native == std::endian::little) {
      if (size_ < 16 && room >= 16) {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, held, 8);
        std::memcpy(&high, held + 8, 8);
        return (((low ^ words_[0]) & counted_[0]) | ((high ^ words_[1]) & counted_[1])) == 0;
      }
    }
    return SameName(held, name);
  }

 private:
  std::size_t size_;
  std::uint64_t words_[2] = {};
  std::uint64_t counted_[2] = {};
};

// Where a backend may cut a large file to parse it in parts, each on a thread
// of its own: before the start tags of the elements named `at` (plain ASCII),
// which a document holds many of side by side. The tree is the one a parse in
// one piece gives; a file whose shape does not allow the cuts is parsed so.
struct LoadInParts {
  const char* at = nullptr;  // none: in one piece
  std::size_t bytes_per_part = std::size_t{1} << 19;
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
  // The same into `node`, where a backend may rebind the object it holds
  // instead of making another; false, with `node` null, after the last.
  virtual bool MoveToNext(DomNodePtr& node) {
    node = NextNode();
    return node != nullptr;
  }
  // Moves on to the next node as MoveToNext does and gives its attribute set,
  // as DomNode::GetAttributes does, into `attributes` (null where it has
  // none), for a reader that reads only attributes, node after node: a
  // backend may give it without a node object. False after the last.
  virtual bool MoveToNextAttributes(DomAttributesPtr& attributes) {
    if (!MoveToNext(walked_)) return false;
    if (walked_->GetAttributes(&attributes) < 0) attributes.reset();
    return true;
  }
  // The node at `index` in document order into `node`, rebinding as
  // MoveToNext may; false, with `node` null, past the end. Where the document
  // reads concurrently, several threads may ask at once once Length has been
  // asked: until then a backend may find its nodes as they are asked for.
  virtual bool GetItem(long index, DomNodePtr& node) = 0;
  // The reader is done with the nodes from `first` up to `end` and with all
  // the document holds between them: nothing asks for any of it again. A
  // backend may give back the memory that holds only them; from any thread
  // once Length has been asked, as for GetItem.
  virtual void ReleaseItems([[maybe_unused]] long first, [[maybe_unused]] long end) {}

 private:
  DomNodePtr walked_;  // the node MoveToNextAttributes rebinds
};

// The attribute set of one node.
class DomAttributes {
 public:
  virtual ~DomAttributes() = default;
  // Puts the value into `value`, whose storage is reused, so that a walk over
  // many elements allocates nothing per attribute. False, and `value` left
  // unspecified, when the node has no attribute of that name.
  virtual bool GetValue(const DomName& name, WideString& value) = 0;

  enum class Found { kNone, kAscii, kWide };
  // The value as a view of plain ASCII bytes where the backend holds it so
  // (numbers and booleans nearly always), valid while the node is unchanged;
  // otherwise in `wide`, as GetValue gives it. A backend that keeps UTF-16
  // needs nothing more than GetValue.
  virtual Found GetAsciiValue(const DomName& name, [[maybe_unused]] std::string_view* ascii, WideString& wide) {
    return GetValue(name, wide) ? Found::kWide : Found::kNone;
  }
  // The first attributes in document order as terminated UTF-8 names and
  // values, valid while the node is unchanged, for a backend that holds
  // UTF-8: as many as `held` has room for. Returns how many the node has in
  // all, up to the first of an empty name; 0 from a backend that holds other
  // text. The attributes not returned are read one by one.
  struct Utf8Attribute {
    const char* name;
    const char* value;
    // How many bytes from `name` and from `value` on may be read, where the
    // backend holds them in a larger buffer: readers may then take several
    // bytes at once, past the terminator. 0: only up to the terminator.
    std::size_t name_room;
    std::size_t value_room;
  };
  virtual std::size_t GetUtf8Attributes([[maybe_unused]] std::span<Utf8Attribute> held) { return 0; }
  virtual HRESULT SetValue(const DomName& name, WideStringView value) = 0;
  // The same for a value of plain ASCII bytes, as numbers and booleans are
  // written; a backend that holds bytes takes them without a conversion.
  virtual HRESULT SetAsciiValue(const DomName& name, std::string_view ascii) {
    return SetValue(name, WideString(ascii.begin(), ascii.end()));
  }
};

// Writes many like children of one element, as a save writes its entries:
// each a text node and an element after it, whose attributes are set (never
// read) before the next child is asked for. A backend may write each child
// out once it is complete instead of keeping it as nodes, so they are never
// read back from the document.
class DomChildWriter {
 public:
  virtual ~DomChildWriter() = default;
  // The next child's element, which may be the same object every time; null
  // when it cannot be made. It completes the child before it.
  virtual DomNode* Next() = 0;
  // Completes the last child.
  virtual HRESULT Finish() = 0;
};
using DomChildWriterPtr = std::unique_ptr<DomChildWriter>;

class DomDocument {
 public:
  virtual ~DomDocument() = default;
  virtual DomNodePtr AsNode() = 0;
  // Free nodes, not yet in the tree; null on failure.
  virtual DomNodePtr CreateProcessingInstruction(WideStringView target, WideStringView data) = 0;
  virtual DomNodePtr CreateElement(const DomName& name) = 0;
  virtual DomNodePtr CreateTextNode(WideStringView text) = 0;
  // A new text node and a new element after it, appended to `parent` as
  // creating the element, creating the text and appending both would (so a
  // name the DOM refuses appends nothing); a backend may build them in place.
  // The element, or null when any step fails.
  virtual DomNodePtr AppendTextAndElement(DomNode& parent, WideStringView text, const DomName& name) {
    DomNodePtr element = CreateElement(name);
    if (!element) return nullptr;
    DomNodePtr text_node = CreateTextNode(text);
    if (!text_node || parent.AppendChild(*text_node) < 0 || parent.AppendChild(*element) < 0) return nullptr;
    return element;
  }
  // Children of `parent` named `name`, each after a `text` node; those of
  // several writers made in turn follow each other in that order. Where
  // `parent` takes no such children, the writer's Next gives null.
  virtual DomChildWriterPtr CreateChildWriter(DomNode& parent, WideStringView text, const DomName& name);
  virtual HRESULT Load(const WideString& path, const LoadInParts& parts) = 0;
  virtual HRESULT Save(const WideString& path) = 0;
  // Whether several threads may read the loaded tree at once, each through
  // nodes and attribute sets of its own, while nothing changes it.
  virtual bool ReadsConcurrently() const { return false; }
  // Whether the writers of CreateChildWriter may each run on a thread of its own.
  virtual bool BuildsConcurrently() const { return false; }
};

// A new, empty document, or a failure code.
HRESULT CreateDomDocument(std::unique_ptr<DomDocument>* document);

}  // namespace orvel::xml
