// The portable DOM backend over pugixml: the seam's nodes, node lists and
// attribute sets, and the document. Its tree is read, whole or in parts, by
// parsed_tree.h, its node lists walked by element_list.h, its entry lists
// read by entry_reader.h and written by entry_writer.h, and it is saved with
// those spliced in by spliced_save.h. pugixml speaks UTF-8, the seam UTF-16;
// every other name, value and text is converted at this boundary.
#include <pugixml.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "text/utf8.h"
#include "xml/dom.h"
#include "xml/pugi/allocated.h"
#include "xml/pugi/element_list.h"
#include "xml/pugi/entry_reader.h"
#include "xml/pugi/entry_work.h"
#include "xml/pugi/entry_writer.h"
#include "xml/pugi/name_words.h"
#include "xml/pugi/parsed_tree.h"
#include "xml/pugi/spliced_save.h"

namespace orvel::xml {
namespace {

using namespace pugi_dom;  // the backend's own parts

class PugiDocument;

// A page of a tree that lies beyond every one before is memory the process
// has not used yet: it is backed at once instead of a fault every 4 KB.
// Pages below were most likely some earlier tree's, and there already.
void* AllocateForPugixml(std::size_t size) {
  static std::atomic<std::uintptr_t> highest{0};
  void* const memory = ::operator new(size, std::nothrow);
  constexpr std::size_t kPageBytes = std::size_t{1} << 15;
  if (memory != nullptr && size >= kPageBytes) {
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    std::uintptr_t seen = highest.load(std::memory_order_relaxed);
    while (at > seen && !highest.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
    }
    if (at > seen) platform::FileSystem().prefault_pages(static_cast<char*>(memory), size);
  }
  return memory;
}

// The library's own pugixml (linked in, never a host's) takes its memory as
// the rest of the library does; set before anything is parsed or built.
const bool kPugixmlAllocatesWithNew = [] {
  pugi::set_memory_management_functions(AllocateForPugixml, [](void* memory) { ::operator delete(memory); });
  return true;
}();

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

class PugiAttributes final : public DomAttributes {
 public:
  PugiAttributes(PugiDocument& document, pugi::xml_node node) : document_(document), node_(node) {}
  void Rebind(pugi::xml_node node) {
    node_ = node;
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

  HRESULT SetValue(const DomName& name, WideStringView value) override;

 private:
  PugiDocument& document_;
  std::string utf8_value_;  // storage every write reuses
  pugi::xml_node node_;
  pugi::xml_attribute hint_;
};

// `node`'s attribute set into `attributes`, rebinding the one it holds: every
// DomAttributes of this backend is a PugiAttributes.
void BindAttributes(DomAttributesPtr& attributes, PugiDocument& document, pugi::xml_node node) {
  if (attributes) {
    static_cast<PugiAttributes&>(*attributes).Rebind(node);
  } else {
    attributes = std::make_unique<PugiAttributes>(document, node);
  }
}

bool IsElementNamed(pugi::xml_node node, const char* name) {
  return node.type() == pugi::node_element && SameName(node.name(), name);
}

class PugiNodeList final : public DomNodeList {
 public:
  PugiNodeList(PugiDocument& document, pugi::xml_node parent, std::string name);

  long Length() override { return static_cast<long>(elements_.Length()); }
  DomNodePtr NextNode() override;

 private:
  PugiDocument& document_;
  ElementList elements_;
  long next_ = 0;
};

class PugiNode final : public DomNode {
 public:
  PugiNode(PugiDocument& document, pugi::xml_node node, bool element = false)
      : document_(document), node_(node), element_(element) {}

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

 private:
  PugiDocument& document_;
  pugi::xml_node node_;
  bool element_;  // known to be an element, as the nodes of a node list are
};

DomNodePtr PugiNodeList::NextNode() {
  const pugi::xml_node element = elements_.At(next_++);
  return element ? std::make_unique<PugiNode>(document_, element, true) : nullptr;
}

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

// The workers of one load or save, which the document's steps run on while it stands.
class HeldWork final : public DomWork {
 public:
  explicit HeldWork(platform::WorkerPool*& held) : held_(held), outer_(std::exchange(held, &workers_)) {}
  ~HeldWork() override { held_ = outer_; }
  HeldWork(const HeldWork&) = delete;
  HeldWork& operator=(const HeldWork&) = delete;

 private:
  platform::WorkerPool*& held_;
  platform::WorkerPool* const outer_;
  platform::WorkerPool workers_;
};

class PugiDocument final : public DomDocument {
 public:
  explicit PugiDocument(const EntryWork& work) : work_(work) {}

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

  HRESULT Load(const WideString& path, const LoadInParts& parts) override {
    Clear();
    return OnWorkers([&](platform::WorkerPool& workers) { return tree_.Load(path, parts, workers); });
  }

  HRESULT Save(const WideString& path) override {
    return OnWorkers([&](platform::WorkerPool& workers) { return splices_.Save(document_, path, workers); });
  }

  DomWorkPtr HoldWork() override { return std::make_unique<HeldWork>(held_workers_); }

  HRESULT ReadEntries(DomNode& list, const EntryForm& form, SubtitleList& entries) override {
    const pugi::xml_node place = ChildPlace(list);
    if (!place) return DomDocument::ReadEntries(list, form, entries);
    return OnWorkers([&](platform::WorkerPool& workers) {
      ReadEntryList(tree_, place, form, entries, work_, workers);
      return S_OK;
    });
  }

  HRESULT WriteEntries(DomNode& list, WideStringView separator, const EntryForm& form,
                       const SubtitleList& entries) override {
    const pugi::xml_node place = ChildPlace(list);
    // Text and a second root element have no place in the document itself.
    if (!place || place == document_) return DomDocument::WriteEntries(list, separator, form, entries);
    tree_.TreeChanged();
    WriteEntryList(splices_, place, Utf16ToUtf8(separator), form, entries, work_);
    return S_OK;
  }

  const ParsedTree& tree() const { return tree_; }
  void TreeChanged() { tree_.TreeChanged(); }

  // Moves a free node into the tree under `parent`; `child` then refers to it there.
  HRESULT Append(pugi::xml_node parent, PugiNode& child, pugi::xml_node* placed) {
    pugi::xml_node node = child.node();
    if (parent == document_ && node.type() == pugi::node_element && document_.document_element()) {
      return E_FAIL;  // a document has one root element
    }
    tree_.TreeChanged();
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

  void Clear() {
    splices_.Clear();
    tree_.Clear();
  }

  // `step` run with the workers of the work that stands, or with workers of its own.
  template <typename Step>
  HRESULT OnWorkers(Step step) {
    if (held_workers_ != nullptr) return step(*held_workers_);
    platform::WorkerPool workers;
    return step(workers);
  }

  const EntryWork work_;
  ParsedTree tree_;
  pugi::xml_document& document_ = tree_.document();
  // pugixml has no nodes outside a tree; created nodes wait here until appended.
  pugi::xml_document free_nodes_;
  SplicedSave splices_;
  platform::WorkerPool* held_workers_ = nullptr;  // those of the HeldWork that stands
};

PugiNodeList::PugiNodeList(PugiDocument& document, pugi::xml_node parent, std::string name)
    : document_(document), elements_(document.tree(), parent, std::move(name)) {}

HRESULT PugiNode::GetAttributes(DomAttributesPtr* attributes) {
  if (!element_) {
    const auto type = node_.type();
    if (type != pugi::node_element && type != pugi::node_declaration) return E_FAIL;
  }
  BindAttributes(*attributes, document_, node_);
  return S_OK;
}

// pugixml keeps values as C strings: one ends at its first NUL either way.
HRESULT PugiAttributes::SetValue(const DomName& name, WideStringView value) {
  Utf16ToUtf8(value, utf8_value_);
  const Utf8Name utf8_name(name);
  document_.TreeChanged();
  pugi::xml_attribute attribute = node_.attribute(utf8_name.c_str());
  if (!attribute) attribute = Allocated(node_.append_attribute(utf8_name.c_str()));
  Allocated(attribute.set_value(utf8_value_.data(), utf8_value_.size()));
  return S_OK;
}

HRESULT PugiNode::SelectSingleNode(const DomName& name, DomNodePtr* found) {
  const Utf8Name utf8_name(name);
  pugi::xml_node node;
  VisitChildren(document_.tree(), node_, [&](pugi::xml_node child) {
    if (IsElementNamed(child, utf8_name.c_str())) node = child;
    return !node;
  });
  *found = node ? std::make_unique<PugiNode>(document_, node) : nullptr;
  return node ? S_OK : S_FALSE;
}

HRESULT PugiNode::AppendChild(DomNode& child) {
  auto& pugi_child = static_cast<PugiNode&>(child);
  pugi::xml_node placed;
  const HRESULT result = document_.Append(node_, pugi_child, &placed);
  if (result >= 0) pugi_child.Rebind(placed);
  return result;
}

}  // namespace

HRESULT pugi_dom::CreatePugiDocument(const EntryWork& work, std::unique_ptr<DomDocument>* document) {
  *document = std::make_unique<PugiDocument>(work);
  return S_OK;
}

HRESULT CreateDomDocument(std::unique_ptr<DomDocument>* document) { return pugi_dom::CreatePugiDocument({}, document); }

}  // namespace orvel::xml
