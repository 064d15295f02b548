// The portable DOM backend over pugixml: the seam's nodes, node lists and
// attribute sets, and the document, which loads a file whole or in parts
// (UTF-16 input in utf16_input.h, cuts in cuts.h, the checks pugixml leaves
// out in well_formed.h) and saves it through a piece writer (piece_writer.h),
// splicing in what child writers wrote. pugixml speaks UTF-8, the seam UTF-16;
// every name, value and text is converted at this boundary.
#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "text/utf8.h"
#include "xml/dom.h"
#include "xml/pugi/cuts.h"
#include "xml/pugi/piece_writer.h"
#include "xml/pugi/utf16_input.h"
#include "xml/pugi/well_formed.h"

namespace orvel::xml {
namespace {

using namespace pugi_dom;  // the backend's own parts

// Only predefined entities and character references are expanded. A document
// type is kept as a node, which HasSingleRoot then refuses, as the platform
// DOM does: none of its entities is expanded and nothing it names is fetched.
// Fragment mode keeps text outside the root, which HasSingleRoot refuses too.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment | pugi::parse_doctype;

class PugiDocument;
class ChildWalk;

// The library's own pugixml (linked in, never a host's) takes its memory as
// the rest of the library does; set before anything is parsed or built.
const bool kPugixmlAllocatesWithNew = [] {
  pugi::set_memory_management_functions([](std::size_t size) { return ::operator new(size, std::nothrow); },
                                        [](void* memory) { ::operator delete(memory); });
  return true;
}();

// pugixml reports exhausted memory as a failed call; the library reports it
// as std::bad_alloc, whatever allocates.
template <typename Result>
Result Allocated(Result result) {
  if (!result) throw std::bad_alloc();
  return result;
}

// How many bytes from `at` on may be read: up to the end of `text` for a name
// or value parsed where it lies there, else none past its terminator.
std::size_t ReadableBytesFrom(std::span<const char> text, const char* at) {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(at) - reinterpret_cast<std::uintptr_t>(text.data());
  return offset < text.size() ? text.size() - offset : 0;
}

// A name as pugixml takes it: ASCII as it comes, UTF-16 converted.
class Utf8Name {
 public:
  explicit Utf8Name(const DomName& name) {
    if (name.ascii != nullptr) {
      c_str_ = name.ascii;
    } else {
      converted_ = Utf16ToUtf8(name.utf16);
      c_str_ = converted_.c_str();
    }
  }
  Utf8Name(const Utf8Name&) = delete;  // c_str_ may point into this object
  Utf8Name& operator=(const Utf8Name&) = delete;
  const char* c_str() const { return c_str_; }

 private:
  std::string converted_;
  const char* c_str_;
};

// An element a child writer fills for child after child. The attributes
// before `stale` are this child's; from `stale` on they are the last child's,
// each reused in place while this child's names come in the same order.
class ReusedElement {
 public:
  explicit ReusedElement(pugi::xml_node element) : element_(element) {}
  pugi::xml_node element() const { return element_; }
  void Restart() { stale_ = element_.first_attribute(); }

  // As a fresh element would take it: a name set again replaces its value.
  void Set(const char* name, std::string_view bytes) {
    pugi::xml_attribute attribute;
    if (stale_ && std::strcmp(stale_.name(), name) == 0) {
      attribute = std::exchange(stale_, stale_.next_attribute());
    } else {
      for (pugi::xml_attribute set = element_.first_attribute(); set != stale_; set = set.next_attribute()) {
        if (std::strcmp(set.name(), name) == 0) {
          attribute = set;
          break;
        }
      }
      if (!attribute) {
        DropStale();
        attribute = Allocated(element_.append_attribute(name));
      }
    }
    Allocated(attribute.set_value(bytes.data(), bytes.size()));
  }

  // What the last child set and this one did not.
  void DropStale() {
    while (stale_) element_.remove_attribute(std::exchange(stale_, stale_.next_attribute()));
  }

 private:
  pugi::xml_node element_;
  pugi::xml_attribute stale_;
};

class PugiAttributes final : public DomAttributes {
 public:
  // `text`: the buffer the document was parsed in, if any.
  PugiAttributes(pugi::xml_node node, ReusedElement* reused, std::span<const char> text)
      : node_(node), reused_(reused), text_(text) {}
  void Rebind(pugi::xml_node node, ReusedElement* reused, std::span<const char> text) {
    node_ = node;
    reused_ = reused;
    text_ = text;
    hint_ = pugi::xml_attribute();
  }

  bool GetValue(const DomName& name, WideString& value) override {
    // Readers ask for attributes in the order they were written; the hint
    // makes each such lookup a single comparison.
    const pugi::xml_attribute attribute = node_.attribute(Utf8Name(name).c_str(), hint_);
    if (!attribute) return false;
    Utf8ToUtf16(attribute.value(), value);
    return true;
  }

  Found GetAsciiValue(const DomName& name, std::string_view* ascii, WideString& wide) override {
    const pugi::xml_attribute attribute = node_.attribute(Utf8Name(name).c_str(), hint_);
    if (!attribute) return Found::kNone;
    const char* const value = attribute.value();
    const char* end = value;
    unsigned char bytes = 0;
    for (; *end != '\0'; ++end) bytes |= static_cast<unsigned char>(*end);
    if (bytes < 0x80) {
      *ascii = std::string_view(value, static_cast<std::size_t>(end - value));
      return Found::kAscii;
    }
    Utf8ToUtf16(std::string_view(value, static_cast<std::size_t>(end - value)), wide);
    return Found::kWide;
  }

  // Past the last attribute pugixml gives an empty name, as for an attribute
  // made with one: the pass ends there either way (one call an attribute less).
  std::size_t GetUtf8Attributes(std::span<Utf8Attribute> held) override {
    const auto room = [text = text_](const char* at) { return ReadableBytesFrom(text, at); };
    std::size_t count = 0;
    for (pugi::xml_attribute attribute = node_.first_attribute();; attribute = attribute.next_attribute(), ++count) {
      const char* const name = attribute.name();
      if (*name == '\0') return count;
      if (count < held.size()) {
        const char* const value = attribute.value();
        held[count] = {name, value, room(name), room(value)};
      }
    }
  }

  // pugixml keeps values as C strings: one ends at its first NUL either way.
  HRESULT SetValue(const DomName& name, WideStringView value) override {
    Utf16ToUtf8(value, utf8_value_);
    return Store(name, utf8_value_);
  }
  HRESULT SetAsciiValue(const DomName& name, std::string_view bytes) override {
    return Store(name, bytes.substr(0, bytes.find('\0')));
  }

 private:
  HRESULT Store(const DomName& name, std::string_view bytes) {
    const Utf8Name utf8_name(name);
    if (reused_ != nullptr) {
      reused_->Set(utf8_name.c_str(), bytes);
      return S_OK;
    }
    pugi::xml_attribute attribute = node_.attribute(utf8_name.c_str());
    if (!attribute) attribute = Allocated(node_.append_attribute(utf8_name.c_str()));
    Allocated(attribute.set_value(bytes.data(), bytes.size()));
    return S_OK;
  }

  std::string utf8_value_;  // storage every write reuses
  pugi::xml_node node_;
  ReusedElement* reused_;  // set for the element of a child writer
  std::span<const char> text_;
  pugi::xml_attribute hint_;
};

// `node`'s attribute set into `attributes`, rebinding the one it holds: every
// DomAttributes of this backend is a PugiAttributes.
void BindAttributes(DomAttributesPtr& attributes, pugi::xml_node node, ReusedElement* reused,
                    std::span<const char> text) {
  if (attributes) {
    static_cast<PugiAttributes&>(*attributes).Rebind(node, reused, text);
  } else {
    attributes = std::make_unique<PugiAttributes>(node, reused, text);
  }
}

bool IsElementNamed(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && SameName(node.name(), name);
}

// The elements are found as the list is walked (a pointer each, about 3% of
// the tree they are in), all of them once its length is asked; then each
// node is at its index, from any thread.
class PugiNodeList final : public DomNodeList {
 public:
  PugiNodeList(PugiDocument& document, pugi::xml_node parent, std::string name);

  long Length() override {
    FindUpTo(SIZE_MAX);
    return static_cast<long>(nodes_.size());
  }
  DomNodePtr NextNode() override;
  bool MoveToNext(DomNodePtr& node) override { return GetItem(next_++, node); }
  bool MoveToNextAttributes(DomAttributesPtr& attributes) override;
  bool GetItem(long index, DomNodePtr& node) override;
  void ReleaseItems(long first, long end) override;

 private:
  // Finds the elements up to the one at `index`, or up to the last.
  void FindUpTo(std::size_t index);

  PugiDocument& document_;
  const std::string name_;
  const NameWords name_words_;
  std::unique_ptr<ChildWalk> walk_;  // null once every element is found
  std::vector<pugi::xml_node> nodes_;
  long next_ = 0;
};

class PugiNode final : public DomNode {
 public:
  PugiNode(PugiDocument& document, pugi::xml_node node, ReusedElement* reused = nullptr)
      : document_(document), node_(node), reused_(reused) {}

  HRESULT AppendChild(DomNode& child) override;

  HRESULT GetAttributes(DomAttributesPtr* attributes) override;

  HRESULT SelectSingleNode(const DomName& name, DomNodePtr* found) override;

  HRESULT SelectNodes(const DomName& name, DomNodeListPtr* nodes) override {
    *nodes = std::make_unique<PugiNodeList>(document_, node_, Utf8Name(name).c_str());
    return S_OK;
  }

  pugi::xml_node node() const { return node_; }
  const PugiDocument& document() const { return document_; }
  void Rebind(pugi::xml_node node) { node_ = node; }  // the same node, moved
  // Another node, known to be an element: the nodes of a node list are.
  void RebindToElement(pugi::xml_node element) {
    node_ = element;
    element_ = true;
  }

 private:
  PugiDocument& document_;
  pugi::xml_node node_;
  ReusedElement* reused_;
  bool element_ = false;  // known to be one, without asking pugixml
};

DomNodePtr PugiNodeList::NextNode() {
  DomNodePtr node;
  MoveToNext(node);
  return node;
}

bool PugiNodeList::GetItem(long index, DomNodePtr& node) {
  if (index >= 0) FindUpTo(static_cast<std::size_t>(index));
  if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size()) {
    node.reset();
    return false;
  }
  // Every DomNode of this backend is a PugiNode; one of this document is rebound.
  auto* const reused = static_cast<PugiNode*>(node.get());
  if (reused == nullptr || &reused->document() != &document_) {
    node = std::make_unique<PugiNode>(document_, nodes_[static_cast<std::size_t>(index)]);
  }
  static_cast<PugiNode&>(*node).RebindToElement(nodes_[static_cast<std::size_t>(index)]);
  return true;
}

// A text node and an element after it, appended to `place`.
pugi::xml_node AppendTextAndElementAt(pugi::xml_node place, const char* text, const char* name) {
  Allocated(Allocated(place.append_child(pugi::node_pcdata)).set_value(text));
  pugi::xml_node element = Allocated(place.append_child(pugi::node_element));
  Allocated(element.set_name(name));
  return element;
}

// An element's start and end tags as pugixml writes them around its children:
// those of a copy without children, written with an end tag.
std::pair<std::string, std::string> TagsAround(pugi::xml_node element) {
  pugi::xml_document copy;
  pugi::xml_node bare = Allocated(copy.append_child(element.name()));
  for (const pugi::xml_attribute attribute : element.attributes()) {
    Allocated(Allocated(bare.append_attribute(attribute.name())).set_value(attribute.value()));
  }
  std::string tags;
  StringWriter writer(tags);
  copy.save(writer, "", kSaveFlags | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
  const std::size_t start_length = tags.size() - (std::strlen(element.name()) + 3);  // "</" name ">"
  return {tags.substr(0, start_length), tags.substr(start_length)};
}

// Writes each child, once complete, as pugixml writes it into `out`, through
// one text node and element reused from child to child: children that are
// never read back need no nodes of their own.
class PugiChildWriter final : public DomChildWriter {
 public:
  PugiChildWriter(PugiDocument& document, std::string& out, const std::string& text, const char* name)
      : reused_(AppendTextAndElementAt(scratch_, text.c_str(), name)),
        element_(document, reused_.element(), &reused_),
        writer_(out) {}

  DomNode* Next() override {
    Complete();
    reused_.Restart();
    pending_ = true;
    return &element_;
  }
  HRESULT Finish() override {
    Complete();
    return S_OK;
  }

 private:
  void Complete() {
    if (!std::exchange(pending_, false)) return;
    reused_.DropStale();
    scratch_.save(writer_, "", kSaveFlags, pugi::encoding_utf8);
  }

  pugi::xml_document scratch_;
  ReusedElement reused_;
  PugiNode element_;
  StringWriter writer_;
  bool pending_ = false;
};

// Pseudo-attributes of a declaration's data, such as version='1.0'.
void AddPseudoAttributes(pugi::xml_node declaration, std::string_view data) {
  while (!data.empty()) {
    const size_t equals = data.find('=');
    if (equals == std::string_view::npos || equals + 1 >= data.size()) return;
    std::string_view name = data.substr(0, equals);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const char quote = data[equals + 1];
    const size_t close = data.find(quote, equals + 2);
    if ((quote != '\'' && quote != '"') || close == std::string_view::npos) return;
    Allocated(Allocated(declaration.append_attribute(std::string(name).c_str()))
                  .set_value(std::string(data.substr(equals + 2, close - equals - 2)).c_str()));
    data.remove_prefix(close + 1);
  }
}

class PugiDocument final : public DomDocument {
 public:
  DomNodePtr AsNode() override { return std::make_unique<PugiNode>(*this, document_); }

  DomNodePtr CreateProcessingInstruction(WideStringView target, WideStringView data) override {
    const std::string utf8_target = Utf16ToUtf8(target);
    const std::string utf8_data = Utf16ToUtf8(data);
    pugi::xml_node node;
    if (utf8_target == "xml") {
      node = Allocated(free_nodes_.append_child(pugi::node_declaration));
      AddPseudoAttributes(node, utf8_data);
    } else {
      node = Allocated(free_nodes_.append_child(pugi::node_pi));
      Allocated(node.set_name(utf8_target.c_str()));
      Allocated(node.set_value(utf8_data.c_str()));
    }
    return Wrap(node);
  }

  DomNodePtr CreateElement(const DomName& name) override {
    pugi::xml_node node = Allocated(free_nodes_.append_child(pugi::node_element));
    Allocated(node.set_name(Utf8Name(name).c_str()));
    return Wrap(node);
  }

  DomNodePtr CreateTextNode(WideStringView text) override {
    pugi::xml_node node = Allocated(free_nodes_.append_child(pugi::node_pcdata));
    Allocated(node.set_value(Utf16ToUtf8(text).c_str()));
    return Wrap(node);
  }

  // Built where they stand, not as free nodes copied into the tree.
  DomNodePtr AppendTextAndElement(DomNode& parent, WideStringView text, const DomName& name) override {
    pugi::xml_node place = ChildPlace(parent);
    // Text and a second root element have no place in the document itself.
    if (!place || place == document_) return DomDocument::AppendTextAndElement(parent, text, name);
    return Wrap(AppendTextAndElementAt(place, Utf16ToUtf8(text).c_str(), Utf8Name(name).c_str()));
  }

  DomChildWriterPtr CreateChildWriter(DomNode& parent, WideStringView text, const DomName& name) override {
    pugi::xml_node place = ChildPlace(parent);
    if (!place || place == document_) return DomDocument::CreateChildWriter(parent, text, name);
    written_.reserve(written_.size() + 1);
    auto written = std::make_unique<WrittenChildren>();
    // An empty text node holds the place; written as it is, it would write nothing.
    written->place = Allocated(place.append_child(pugi::node_pcdata));
    auto writer = std::make_unique<PugiChildWriter>(*this, written->utf8, Utf16ToUtf8(text), Utf8Name(name).c_str());
    written_.push_back(std::move(written));
    return writer;
  }

  HRESULT Load(const WideString& path, const LoadInParts& parts) override {
    Clear();
    platform::FileBytes text(pugi::get_memory_allocation_function(), pugi::get_memory_deallocation_function());
    bool utf8 = false;
    if (!ReadText(path, &text, &utf8)) return S_FALSE;
    const std::size_t count = parts.at != nullptr && utf8 ? platform::WorkersFor(text.size, parts.bytes_per_part) : 1;
    if (count > 1) {
      switch (LoadParts(text, parts.at, count)) {
        case Parted::kLoaded:
          return S_OK;
        case Parted::kNotCut:
          break;
        case Parted::kToReadAgain:  // parsed in place in part: the text is read again
          Clear();
          if (!ReadText(path, &text, &utf8)) return S_FALSE;
      }
    }
    return LoadWhole(std::move(text), utf8);
  }

  HRESULT Save(const WideString& path) override {
    const bool utf16 = DeclaredEncodingIsUtf16();
    return platform::WriteWholeFile(path, [&](const platform::WritePiece& write) {
      PieceWriter writer(write, utf16);
      if (written_.empty()) {
        document_.save(writer, "", kSaveFlags, pugi::encoding_utf8);
      } else {
        WriteSpliced(document_, writer, Encoded(utf16));
      }
      writer.Flush();
    });
  }

  // pugixml's reads of a tree change nothing in it.
  bool ReadsConcurrently() const override { return true; }
  // Each child writer has a scratch document of its own.
  bool BuildsConcurrently() const override { return true; }

  // The loaded file's text, when the tree was parsed in it.
  std::span<char> parsed_text() const { return parsed_text_; }

  // The children of `node` in document order, those of the parts where the
  // place holder of the parts stands; `visit` returns false to stop.
  template <typename Visit>
  void VisitChildren(pugi::xml_node node, Visit visit) const;

  // Moves a free node into the tree under `parent`; `child` then refers to it there.
  HRESULT Append(pugi::xml_node parent, PugiNode& child, pugi::xml_node* placed) {
    pugi::xml_node node = child.node();
    if (parent == document_ && node.type() == pugi::node_element && document_.document_element()) {
      return E_FAIL;  // a document has one root element
    }
    if (node.root() == free_nodes_) {
      *placed = Allocated(parent.append_copy(node));
      free_nodes_.remove_child(node);
    } else {
      *placed = parent.append_move(node);
      if (!*placed) return E_FAIL;
    }
    return S_OK;
  }

 private:
  DomNodePtr Wrap(pugi::xml_node node) { return node ? std::make_unique<PugiNode>(*this, node) : nullptr; }
  // `parent` where it may take a child (an element or the document itself), else null.
  static pugi::xml_node ChildPlace(DomNode& parent) {
    const pugi::xml_node node = static_cast<PugiNode&>(parent).node();
    const auto type = node.type();
    return type == pugi::node_element || type == pugi::node_document ? node : pugi::xml_node();
  }

  // What each child writer wrote, in the file's encoding: converted to
  // UTF-16 on a thread for each writer, as many as shared the build.
  struct EncodedChildren {
    std::vector<WideString> utf16;
    std::vector<std::string_view> bytes;
  };
  EncodedChildren Encoded(bool utf16) const {
    EncodedChildren encoded{std::vector<WideString>(utf16 ? written_.size() : 0),
                            std::vector<std::string_view>(written_.size())};
    for (std::size_t i = 0; i < written_.size(); ++i) encoded.bytes[i] = written_[i]->utf8;
    if (utf16) {
      platform::RunOnWorkers(written_.size(), [&](std::size_t i) {
        encoded.bytes[i] = PieceWriter::ToUtf16LittleEndian(written_[i]->utf8, encoded.utf16[i]);
      });
    }
    return encoded;
  }

  // The tree as pugixml writes it, with each child writer's children where
  // its place holder stands.
  void WriteSpliced(pugi::xml_node node, PieceWriter& out, const EncodedChildren& children) const {
    for (std::size_t i = 0; i < written_.size(); ++i) {
      if (written_[i]->place != node) continue;
      out.WriteEncoded(children.bytes[i]);
      return;
    }
    if (!HoldsAPlace(node)) {
      node.print(out, "", kSaveFlags, pugi::encoding_utf8);
      return;
    }
    const bool element = node.type() == pugi::node_element;
    std::pair<std::string, std::string> tags;
    if (element) {
      tags = TagsAround(node);
      out.write(tags.first.data(), tags.first.size());
    }
    for (const pugi::xml_node child : node.children()) WriteSpliced(child, out, children);
    if (element) out.write(tags.second.data(), tags.second.size());
  }
  bool HoldsAPlace(pugi::xml_node node) const {
    for (const auto& written : written_) {
      for (pugi::xml_node above = written->place.parent(); above; above = above.parent()) {
        if (above == node) return true;
      }
    }
    return false;
  }

  void Clear() {
    document_.reset();
    parts_.clear();
    parts_place_ = pugi::xml_node();
    text_.Clear();
    parsed_text_ = {};
    written_.clear();
  }

  // The file's text as pugixml reads it; `utf8` tells whether it is sure to
  // be UTF-8 (a UTF-16 file converted here). False when it cannot be read, or
  // is UTF-16 with a lone surrogate.
  static bool ReadText(const WideString& path, platform::FileBytes* text, bool* utf8) {
    switch (ReadAsUtf8InPieces(path, text)) {
      case PieceRead::kConverted:
        *utf8 = true;
        return true;
      case PieceRead::kFailed:
        return false;
      case PieceRead::kWhole:
        break;
    }
    if (platform::ReadWholeFile(path, text) < 0) return false;
    *utf8 = AsUtf16LittleEndian(*text);
    return !*utf8 || AsUtf8(std::move(*text), text);
  }

  // The file's bytes go to pugixml, which parses UTF-8 where it lies and frees
  // text in another encoding as soon as it has converted it, before the tree
  // is built: the file and the tree are never in memory together. Text
  // converted here from UTF-16 (`converted`) stays with this document: its
  // storage is not pugixml's to free.
  HRESULT LoadWhole(platform::FileBytes bytes, bool converted) {
    const std::size_t size = bytes.size;
    const bool utf8_mark = size >= 3 && std::memcmp(bytes.data.get(), "\xEF\xBB\xBF", 3) == 0;
    char* text = nullptr;
    if (converted) {
      text_ = std::move(bytes);
      text = text_.data.get();
    } else {
      text = bytes.data.release();
    }
    const pugi::xml_parse_result parsed =
        converted ? document_.load_buffer_inplace(text, size, kParseOptions, pugi::encoding_auto)
                  : document_.load_buffer_inplace_own(text, size, kParseOptions, pugi::encoding_auto);
    if (parsed.status == pugi::status_out_of_memory) {
      Clear();
      throw std::bad_alloc();  // a document too large for memory is not "no document"
    }
    if (!parsed || !HasSingleRoot(document_) ||
        !DeclarationFits(document_, EncodedAs(parsed.encoding, converted, utf8_mark)) ||
        RepeatsAnAttribute(document_)) {
      Clear();
      return S_FALSE;
    }
    // Parsed where it lies: names and values point into this text.
    if (parsed.encoding == pugi::encoding_utf8) parsed_text_ = std::span<char>(text, size);
    return S_OK;
  }

  // A UTF-8 text cut before start tags of elements named `name` into up to
  // `count` pieces, all parsed at once: the pieces between the first cut and
  // the last each into a tree of its own, the rest (what comes before the
  // first cut, a place holder, what comes from the last) into the document.
  // The cuts are only guesses, found as bytes: pugixml's parse of each piece
  // proves them. A cut inside a comment, a section, a tag or a deeper element
  // leaves some piece unterminated or unbalanced, which pugixml refuses; a
  // declaration, a document type or text at the top of a piece, and a NUL
  // character anywhere, which a parse in one piece treats otherwise, are
  // refused here. Then the document with each tree's nodes where the place
  // holder stands is the tree of the whole. The text is converted UTF-16.
  enum class Parted { kLoaded, kNotCut, kToReadAgain };
  Parted LoadParts(platform::FileBytes& text, const char* name, std::size_t count) {
    const std::string_view all(text.data.get(), text.size);
    const std::vector<std::size_t> cuts = CutsBefore(all, std::string("<") + name, count);
    if (cuts.size() < 2) return Parted::kNotCut;

    constexpr std::string_view kPlace = "<_/>";
    const std::size_t head = cuts.front(), tail = all.size() - cuts.back();
    platform::FileBytes frame(pugi::get_memory_allocation_function(), pugi::get_memory_deallocation_function());
    frame.Reserve(head + kPlace.size() + tail);
    frame.size = frame.capacity;
    all.copy(frame.data.get(), head);
    kPlace.copy(frame.data.get() + head, kPlace.size());
    all.copy(frame.data.get() + head + kPlace.size(), tail, cuts.back());
    const char* const place_name = frame.data.get() + head + 1;
    std::vector<std::unique_ptr<pugi::xml_document>> trees(cuts.size() - 1);
    for (auto& tree : trees) tree = std::make_unique<pugi::xml_document>();
    std::vector<pugi::xml_parse_status> parsed(cuts.size(), pugi::status_ok);
    // pugixml ends the text at a NUL character, which would end only its piece.
    const auto holds_nul = [](const char* bytes, std::size_t size) { return std::memchr(bytes, 0, size) != nullptr; };
    // Each tree is checked for repeated attributes on its thread, just parsed.
    const auto checked = [](pugi::xml_parse_status status, const pugi::xml_document& tree) {
      return status == pugi::status_ok && RepeatsAnAttribute(tree) ? pugi::status_bad_attribute : status;
    };
    platform::RunOnWorkers(cuts.size(), [&](std::size_t job) {
      if (job == 0) {
        // The document owns the frame once it parses it.
        parsed[0] = holds_nul(frame.data.get(), frame.size)
                        ? pugi::status_bad_pcdata
                        : checked(document_
                                      .load_buffer_inplace_own(frame.data.release(), frame.size, kParseOptions,
                                                               pugi::encoding_auto)
                                      .status,
                                  document_);
        return;
      }
      char* const piece = text.data.get() + cuts[job - 1];
      const std::size_t size = cuts[job] - cuts[job - 1];
      parsed[job] =
          holds_nul(piece, size)
              ? pugi::status_bad_pcdata
              : checked(trees[job - 1]->load_buffer_inplace(piece, size, kParseOptions, pugi::encoding_utf8).status,
                        *trees[job - 1]);
    });
    const auto failed = [](pugi::xml_parse_status status) { return status != pugi::status_ok; };
    if (std::find(parsed.begin(), parsed.end(), pugi::status_out_of_memory) != parsed.end()) {
      Clear();
      throw std::bad_alloc();
    }
    const pugi::xml_node place = document_.find_node(
        [place_name](pugi::xml_node node) { return node.type() == pugi::node_element && node.name() == place_name; });
    const auto elements_only = [](const std::unique_ptr<pugi::xml_document>& tree) {
      for (pugi::xml_node node = tree->first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) return false;
      }
      return true;
    };
    if (std::any_of(parsed.begin(), parsed.end(), failed) || !HasSingleRoot(document_) ||
        !DeclarationFits(document_, Encoded::kUtf16) || !place ||
        !std::all_of(trees.begin(), trees.end(), elements_only)) {
      Clear();
      return Parted::kToReadAgain;
    }
    parts_ = std::move(trees);
    parts_place_ = place;
    text_ = std::move(text);
    parsed_text_ = std::span<char>(text_.data.get(), text_.size);
    return Parted::kLoaded;
  }

  bool DeclaredEncodingIsUtf16() const {
    for (pugi::xml_node node : document_.children()) {
      if (node.type() == pugi::node_declaration) {
        return EqualsIgnoringCase(node.attribute("encoding").value(), "UTF-16");
      }
    }
    return false;
  }

  // The text of a document loaded in parts, which their trees point into.
  platform::FileBytes text_;
  pugi::xml_document document_;
  // The trees of the parts, and the node of the document in whose place they stand.
  std::vector<std::unique_ptr<pugi::xml_document>> parts_;
  pugi::xml_node parts_place_;
  std::span<char> parsed_text_;
  friend class ChildWalk;
  // pugixml has no nodes outside a tree; created nodes wait here until appended.
  pugi::xml_document free_nodes_;
  // What each child writer wrote, serialised, and the node that holds its place.
  struct WrittenChildren {
    pugi::xml_node place;
    std::string utf8;
  };
  std::vector<std::unique_ptr<WrittenChildren>> written_;
};

// Asks for the memory `ahead` bytes past `at` to be brought into the cache.
void PrefetchAhead(const void* at, std::uintptr_t ahead) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(at) + ahead));
}

// The children of a node one after another, as VisitChildren gives them.
class ChildWalk {
 public:
  ChildWalk(const PugiDocument& document, pugi::xml_node node) : document_(document), outer_(node.first_child()) {}
  // The next child, or null after the last.
  pugi::xml_node Next() {
    for (;;) {
      if (in_parts_) {
        if (inner_) return std::exchange(inner_, inner_.next_sibling());
        if (++part_ < document_.parts_.size()) {
          inner_ = document_.parts_[part_]->first_child();
          continue;
        }
        in_parts_ = false;
        outer_ = outer_.next_sibling();
      }
      if (!outer_) return outer_;
      if (outer_ != document_.parts_place_) return std::exchange(outer_, outer_.next_sibling());
      in_parts_ = true;
      part_ = 0;
      inner_ = document_.parts_.empty() ? pugi::xml_node() : document_.parts_.front()->first_child();
    }
  }

 private:
  const PugiDocument& document_;
  pugi::xml_node outer_;  // the next child of the node, or the place holder of the parts
  bool in_parts_ = false;
  std::size_t part_ = 0;
  pugi::xml_node inner_;  // among the parts: the next child of part `part_`
};

template <typename Visit>
void PugiDocument::VisitChildren(pugi::xml_node node, Visit visit) const {
  ChildWalk walk(*this, node);
  for (pugi::xml_node child = walk.Next(); child; child = walk.Next()) {
    if (!visit(child)) return;
  }
}

PugiNodeList::PugiNodeList(PugiDocument& document, pugi::xml_node parent, std::string name)
    : document_(document),
      name_(std::move(name)),
      name_words_(name_),
      walk_(std::make_unique<ChildWalk>(document, parent)) {}

void PugiNodeList::FindUpTo(std::size_t index) {
  // Parsed elements lie in document order, a few hundred bytes apart, both in
  // pugixml's pages and, by their names, in the parsed text: past the first
  // few thousand, which are likely still in the cache, what comes a few dozen
  // elements on is asked for now, or every element waits for memory.
  constexpr std::size_t kCachedNodes = 2048;
  constexpr std::uintptr_t kNodesAhead = 8192, kNamesAhead = 4096;
  const std::span<const char> text = document_.parsed_text();
  while (walk_ && nodes_.size() <= index) {
    const pugi::xml_node child = walk_->Next();
    if (!child) {
      walk_.reset();
      return;
    }
    const char* const name = child.name();
    if (nodes_.size() >= kCachedNodes) {
      PrefetchAhead(child.internal_object(), kNodesAhead);
      PrefetchAhead(name, kNamesAhead);
    }
    if (child.type() == pugi::node_element && name_words_.Match(name, ReadableBytesFrom(text, name), name_.c_str())) {
      nodes_.push_back(child);
    }
  }
}

bool PugiNodeList::MoveToNextAttributes(DomAttributesPtr& attributes) {
  const long index = next_++;
  FindUpTo(static_cast<std::size_t>(index));
  if (static_cast<std::size_t>(index) >= nodes_.size()) return false;
  BindAttributes(attributes, nodes_[static_cast<std::size_t>(index)], nullptr, document_.parsed_text());
  return true;
}

HRESULT PugiNode::GetAttributes(DomAttributesPtr* attributes) {
  if (!element_) {
    const auto type = node_.type();
    if (type != pugi::node_element && type != pugi::node_declaration) return E_FAIL;
  }
  BindAttributes(*attributes, node_, reused_, document_.parsed_text());
  return S_OK;
}

HRESULT PugiNode::SelectSingleNode(const DomName& name, DomNodePtr* found) {
  const Utf8Name utf8_name(name);
  pugi::xml_node node;
  document_.VisitChildren(node_, [&](pugi::xml_node child) {
    if (IsElementNamed(child, utf8_name.c_str())) node = child;
    return !node;
  });
  *found = node ? std::make_unique<PugiNode>(document_, node) : nullptr;
  return node ? S_OK : S_FALSE;
}

// An element's names and values lie in the text from its own name to the
// next element's; the text of the last one, whose end is not known, is kept.
void PugiNodeList::ReleaseItems(long first, long end) {
  const std::span<char> text = document_.parsed_text();
  if (text.empty() || first < 0 || end <= first) return;
  FindUpTo(static_cast<std::size_t>(end));
  if (static_cast<std::size_t>(end) > nodes_.size()) return;
  // Up to the name of the element after the last, or of the last where none follows.
  const auto bound = static_cast<std::size_t>(end) == nodes_.size() ? nodes_.size() - 1 : static_cast<std::size_t>(end);
  const char* const from = nodes_[static_cast<std::size_t>(first)].name();
  const char* const to = nodes_[bound].name();
  if (from < text.data() || to > text.data() + text.size() || to <= from) return;
  platform::ReleaseWholePages(text.data() + (from - text.data()), static_cast<std::size_t>(to - from));
}

HRESULT PugiNode::AppendChild(DomNode& child) {
  if (reused_ != nullptr) return E_FAIL;  // a child writer's element takes attributes only
  auto& pugi_child = static_cast<PugiNode&>(child);
  pugi::xml_node placed;
  const HRESULT result = document_.Append(node_, pugi_child, &placed);
  if (result >= 0) pugi_child.Rebind(placed);
  return result;
}

}  // namespace

HRESULT CreateDomDocument(std::unique_ptr<DomDocument>* document) {
  *document = std::make_unique<PugiDocument>();
  return S_OK;
}

}  // namespace orvel::xml
