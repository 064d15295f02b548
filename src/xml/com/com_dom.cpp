// The Windows DOM backend: the platform's DOMDocument, created in-process
// through COM. The library never initialises COM; the calling thread must.
#include <windows.h>
#include <ole2.h>
#include <msxml2.h>

#include "xml/com/com_holders.h"
#include "xml/dom.h"

namespace orvel::xml {
namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;

// DOMDocument, {2933BF90-7B36-11D2-B20E-00C04F983E60}.
constexpr CLSID kDomDocumentClass = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// IXMLDOMDocument2, {2933BF95-7B36-11D2-B20E-00C04F983E60}, for the parser's properties.
constexpr IID kDomDocument2Interface = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Reads and writes through the element's own attribute map, so a change shows in the tree at once.
// The document is held as well because only it can create the attribute nodes that SetValue puts
// into the map.
class ComAttributes final : public DomAttributes {
 public:
  ComAttributes(ComPtr<IXMLDOMNamedNodeMap> map, ComPtr<IXMLDOMDocument> document)
      : map_(std::move(map)), document_(std::move(document)) {}

  bool GetValue(const DomName& name, WideString& value) override {
    ComPtr<IXMLDOMNode> attribute;
    const Bstr bstr_name(name);
    // A name that is not there gives a non-negative code and a null node, so the result code alone
    // would not reveal it.
    if (map_->getNamedItem(bstr_name.get(), attribute.Receive()) < 0 || !attribute) return false;
    Variant node_value;
    if (attribute->get_nodeValue(node_value.Receive()) < 0 || node_value.get().vt != VT_BSTR) {
      return false;
    }
    const BSTR text = node_value.get().bstrVal;
    // The length comes from the string's own prefix, not from a search for a terminator. The copy
    // must be made here, since node_value frees the string on return.
    value.assign(text, SysStringLen(text));
    return true;
  }

  // Builds a detached attribute, gives it its value and only then puts it into the map, so a
  // failure in the first two steps leaves the element as it was.
  HRESULT SetValue(const DomName& name, WideStringView value) override {
    ComPtr<IXMLDOMAttribute> attribute;
    const Bstr bstr_name(name);
    HRESULT result = document_->createAttribute(bstr_name.get(), attribute.Receive());
    if (result < 0) return result;
    const Variant text(value);
    result = attribute->put_value(text.get());
    if (result < 0) return result;
    // An attribute of the same name is pushed out of the map and handed back here; the holder
    // releases it.
    ComPtr<IXMLDOMNode> replaced;
    return map_->setNamedItem(attribute.get(), replaced.Receive());
  }

 private:
  ComPtr<IXMLDOMNamedNodeMap> map_;
  ComPtr<IXMLDOMDocument> document_;
};

// Lists make nodes and nodes make lists, so NextNode and GetItem are defined further down, where
// ComNode is complete.
class ComNode;

class ComNodeList final : public DomNodeList {
 public:
  ComNodeList(ComPtr<IXMLDOMNodeList> list, ComPtr<IXMLDOMDocument> document)
      : list_(std::move(list)), document_(std::move(document)) {}

  long Length() override {
    long length = 0;
    // A failed call reads as an empty list.
    return list_->get_length(&length) < 0 ? 0 : length;
  }

  DomNodePtr NextNode() override;

 private:
  ComPtr<IXMLDOMNodeList> list_;
  ComPtr<IXMLDOMDocument> document_;
};

class ComNode final : public DomNode {
 public:
  ComNode(ComPtr<IXMLDOMNode> node, ComPtr<IXMLDOMDocument> document)
      : node_(std::move(node)), document_(std::move(document)) {}

  HRESULT AppendChild(DomNode& child) override {
    // The cast is unchecked: the child must be a ComNode, as every node made by this backend is.
    auto& com_child = static_cast<ComNode&>(child);
    ComPtr<IXMLDOMNode> appended;
    const HRESULT result = node_->appendChild(com_child.node_.get(), appended.Receive());
    // The DOM returns the node as it now stands in the tree, and the child is rebound to it so
    // that later calls through the child reach that node.
    if (result >= 0 && appended) com_child.node_ = std::move(appended);
    return result;
  }

  HRESULT GetAttributes(DomAttributesPtr* attributes) override {
    ComPtr<IXMLDOMNamedNodeMap> map;
    const HRESULT result = node_->get_attributes(map.Receive());
    if (result < 0) return result;
    if (!map) return E_FAIL;  // a node without attributes, such as text
    *attributes = std::make_unique<ComAttributes>(std::move(map), ComPtr<IXMLDOMDocument>::Share(document_.get()));
    return S_OK;
  }

  HRESULT SelectSingleNode(const DomName& name, DomNodePtr* found) override {
    ComPtr<IXMLDOMNode> node;
    const Bstr query(name);
    const HRESULT result = node_->selectSingleNode(query.get(), node.Receive());
    // No match is a non-negative code with a null node, so both are tested and the code is passed
    // on unchanged.
    if (result >= 0 && node) {
      *found = std::make_unique<ComNode>(std::move(node), ComPtr<IXMLDOMDocument>::Share(document_.get()));
    }
    return result;
  }

  HRESULT SelectNodes(const DomName& name, DomNodeListPtr* nodes) override {
    ComPtr<IXMLDOMNodeList> list;
    const Bstr query(name);
    const HRESULT result = node_->selectNodes(query.get(), list.Receive());
    if (result < 0) return result;
    if (!list) return E_FAIL;
    *nodes = std::make_unique<ComNodeList>(std::move(list), ComPtr<IXMLDOMDocument>::Share(document_.get()));
    return S_OK;
  }

 private:
  ComPtr<IXMLDOMNode> node_;
  ComPtr<IXMLDOMDocument> document_;
};

DomNodePtr ComNodeList::NextNode() {
  ComPtr<IXMLDOMNode> node;
  // The end of the list and a failed call both give null, so a caller's loop simply stops.
  if (list_->nextNode(node.Receive()) < 0 || !node) return nullptr;
  return std::make_unique<ComNode>(std::move(node), ComPtr<IXMLDOMDocument>::Share(document_.get()));
}

class ComDocument final : public DomDocument {
 public:
  explicit ComDocument(ComPtr<IXMLDOMDocument> document) : document_(std::move(document)) {}

  DomNodePtr AsNode() override {
    ComPtr<IXMLDOMNode> node;
    if (document_.As(IID_IXMLDOMNode, &node) < 0) return nullptr;
    return Wrap(std::move(node));
  }

  DomNodePtr CreateProcessingInstruction(WideStringView target, WideStringView data) override {
    ComPtr<IXMLDOMProcessingInstruction> instruction;
    const Bstr bstr_target(target), bstr_data(data);
    if (document_->createProcessingInstruction(bstr_target.get(), bstr_data.get(), instruction.Receive()) < 0) {
      return nullptr;
    }
    return WrapAs(instruction);
  }

  DomNodePtr CreateElement(const DomName& name) override {
    ComPtr<IXMLDOMNode> node;
    // createNode takes the node type as a variant; NODE_ELEMENT is 1, so this is a VT_I2 holding
    // 1.
    const Variant element_type(static_cast<short>(NODE_ELEMENT));
    const Bstr bstr_name(name), no_namespace(WideStringView{});
    if (document_->createNode(element_type.get(), bstr_name.get(), no_namespace.get(), node.Receive()) < 0) {
      return nullptr;
    }
    return Wrap(std::move(node));
  }

  DomNodePtr CreateTextNode(WideStringView text) override {
    ComPtr<IXMLDOMText> node;
    const Bstr bstr_text(text);
    if (document_->createTextNode(bstr_text.get(), node.Receive()) < 0) return nullptr;
    return WrapAs(node);
  }

  // The DOM reads and parses the file itself, in one piece.
  HRESULT Load(const WideString& path, const LoadInParts&) override {
    // A document from outside must not make the DOM open other files or
    // addresses, nor expand entities: subtitle documents have no DTD at all.
    // A DOM that cannot be told so reads nothing.
    ComPtr<IXMLDOMDocument2> settings;
    HRESULT result = document_.As(kDomDocument2Interface, &settings);
    if (result >= 0) {
      const Bstr prohibit_dtd(L"ProhibitDTD");
      VARIANT on;
      VariantInit(&on);
      on.vt = VT_BOOL;
      on.boolVal = VARIANT_TRUE;
      result = settings->setProperty(prohibit_dtd.get(), on);
    }
    if (result >= 0) result = document_->put_resolveExternals(VARIANT_FALSE);
    if (result >= 0) result = document_->put_validateOnParse(VARIANT_FALSE);
    if (result >= 0) result = document_->put_async(VARIANT_FALSE);
    if (result < 0) return result;
    const Variant source(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    result = document_->load(source.get(), &loaded);
    if (result != S_OK) return result;
    // A DOM that takes a document type in spite of the setting (Wine's does)
    // has it refused here, as the portable DOM refuses it: no document.
    ComPtr<IXMLDOMDocumentType> type;
    if (document_->get_doctype(type.Receive()) < 0 || type) {
      const Bstr nothing(WideStringView{});
      document_->loadXML(nothing.get(), &loaded);
      return S_FALSE;
    }
    return S_OK;
  }

  HRESULT Save(const WideString& path) override {
    const Variant destination(path);
    return document_->save(destination.get());
  }

 private:
  // Takes over the caller's reference to the node; a null node gives a null wrapper.
  DomNodePtr Wrap(ComPtr<IXMLDOMNode> node) {
    if (!node) return nullptr;
    return std::make_unique<ComNode>(std::move(node), ComPtr<IXMLDOMDocument>::Share(document_.get()));
  }
  // For creation calls that return a more specific interface. The query adds a reference of its
  // own, so the caller's holder still releases the one it has.
  template <typename Interface>
  DomNodePtr WrapAs(const ComPtr<Interface>& specific) {
    ComPtr<IXMLDOMNode> node;
    if (specific.As(IID_IXMLDOMNode, &node) < 0) return nullptr;
    return Wrap(std::move(node));
  }

  ComPtr<IXMLDOMDocument> document_;
};

}  // namespace

// On failure the code from COM is returned and the caller's pointer is left untouched.
HRESULT CreateDomDocument(std::unique_ptr<DomDocument>* document) {
  ComPtr<IXMLDOMDocument> dom;
  const HRESULT result = CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                          reinterpret_cast<void**>(dom.Receive()));
  if (result < 0) return result;
  *document = std::make_unique<ComDocument>(std::move(dom));
  return S_OK;
}

}  // namespace orvel::xml
