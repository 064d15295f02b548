#include "xml/xml_document_helper.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/narrow_text.h"

namespace orvel::xml {
namespace {

// Letters, digits and "_.:-": the same bytes in every ASCII-based narrow
// encoding, and in UTF-8 and (unit by unit) UTF-16.
constexpr auto kPlainNameBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    plain[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ':' || c == '-';
  }
  return plain;
}();

bool IsPlainNameByte(char c) { return kPlainNameBytes[static_cast<unsigned char>(c)]; }

// Builds the tree in the helper's document, element by element.
class TreeWriter final : public DocumentWriter {
 public:
  explicit TreeWriter(XmlDocumentHelper& document) : document_(document) {}

  HRESULT StartElement(const char* name) override {
    DomNodePtr element =
        open_.empty() ? document_.CreateRootElement(name) : document_.CreateChildElement(open_.back().get(), name);
    if (!element || document_.SelectElement(element.get()) < 0) return E_FAIL;
    open_.push_back(std::move(element));
    return S_OK;
  }
  HRESULT EndElement() override {
    if (open_.empty()) return E_FAIL;
    open_.pop_back();
    return document_.ClearSelection();
  }
  HRESULT SetAttributeTextW(const char* name, const WideChar* value) override {
    return document_.SetAttributeTextW(name, value);
  }
  HRESULT SetAttributeBool(const char* name, std::uint8_t value) override {
    return document_.SetAttributeBool(name, value);
  }
  HRESULT SetAttributeInt32(const char* name, std::int32_t value) override {
    return document_.SetAttributeInt32(name, value);
  }
  HRESULT SetAttributeUInt32(const char* name, std::uint32_t value) override {
    return document_.SetAttributeUInt32(name, value);
  }
  HRESULT SetAttributeFloat(const char* name, float value) override {
    return document_.SetAttributeFloat(name, value);
  }
  HRESULT SetAttributeInt64(const char* name, std::int64_t value) override {
    return document_.SetAttributeInt64(name, value);
  }

 private:
  XmlDocumentHelper& document_;
  std::vector<DomNodePtr> open_;
};

}  // namespace

XmlDocumentHelper::NameText::NameText(const char* narrow) {
  if (narrow == nullptr) return;
  const char* end = narrow;
  while (IsPlainNameByte(*end)) ++end;
  if (*end == '\0') {
    ascii_ = narrow;
  } else {
    ascii_ = nullptr;
    converted_ = platform::NarrowToWide(narrow);
  }
}

XmlDocumentHelper::XmlDocumentHelper() { creation_result_ = Create(); }

void XmlDocumentHelper::ForgetCurrent() {
  current_attributes_.reset();
  remembered_ = false;
}

HRESULT XmlDocumentHelper::Reset() {
  ForgetCurrent();
  document_.reset();
  creation_result_ = Create();
  return creation_result_;
}

HRESULT XmlDocumentHelper::Create() {
  HRESULT result = CreateDomDocument(&document_);
  if (result < 0) {
    document_.reset();
    return result;
  }
  DomNodePtr declaration = document_->CreateProcessingInstruction(ORVEL_WIDE("xml"), ORVEL_WIDE("version='1.0'"));
  if (!declaration) return E_FAIL;
  DomNodePtr document_node = document_->AsNode();
  result = document_node ? document_node->AppendChild(*declaration) : E_FAIL;
  if (result < 0) return result;
  // Without its encoding the declaration still stands; that is not reported.
  DomAttributesPtr pseudo_attributes;
  if (declaration->GetAttributes(&pseudo_attributes) >= 0 && pseudo_attributes) {
    pseudo_attributes->SetValue(DomName{"encoding", {}}, ORVEL_WIDE("UTF-16"));
  }
  return result;
}

HRESULT XmlDocumentHelper::SelectElement(DomNode* element) {
  if (element == nullptr) return E_FAIL;
  ForgetCurrent();
  return element->GetAttributes(&current_attributes_) < 0 ? E_FAIL : S_OK;
}

HRESULT XmlDocumentHelper::ClearSelection() {
  ForgetCurrent();
  return S_OK;
}

DomNodePtr XmlDocumentHelper::CreateRootElement(const char* name) {
  if (!document_) return nullptr;
  DomNodePtr document_node = document_->AsNode();
  if (!document_node) return nullptr;
  DomNodePtr element = document_->CreateElement(NameText(name).name());
  if (!element || document_node->AppendChild(*element) < 0) return nullptr;
  ForgetCurrent();
  return element;
}

DomNodePtr XmlDocumentHelper::CreateChildElement(DomNode* parent, const char* name) {
  if (parent == nullptr || !document_) return nullptr;
  DomNodePtr element = document_->CreateElement(NameText(name).name());
  if (!element) return nullptr;
  // A line break the document refuses is as much a failed write as the element.
  DomNodePtr line_break = document_->CreateTextNode(ORVEL_WIDE("\r\n"));
  if (!line_break || parent->AppendChild(*line_break) < 0) return nullptr;
  if (parent->AppendChild(*element) < 0) return nullptr;
  ForgetCurrent();
  return element;
}

DomNodePtr XmlDocumentHelper::FindRoot(const char* name) {
  if (!document_) return nullptr;
  DomNodePtr document_node = document_->AsNode();
  return FindChild(document_node.get(), name);
}

DomNodePtr XmlDocumentHelper::FindChild(DomNode* node, const char* name) {
  if (node == nullptr) return nullptr;
  DomNodePtr found;
  if (node->SelectSingleNode(NameText(name).name(), &found) < 0) return nullptr;
  return found;
}

DomNodeListPtr XmlDocumentHelper::FindChildren(DomNode* node, const char* name) {
  if (node == nullptr) return nullptr;
  DomNodeListPtr found;
  if (node->SelectNodes(NameText(name).name(), &found) < 0) return nullptr;
  return found;
}

HRESULT XmlDocumentHelper::LoadFileA(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  WideString wide;
  if (!platform::NarrowPathToWide(path, &wide)) return E_FAIL;  // it would name another file
  return LoadFileW(wide.c_str());
}

HRESULT XmlDocumentHelper::LoadFileW(const WideChar* path) {
  if (path == nullptr) return E_INVALIDARG;
  if (!document_) return E_FAIL;
  // The current element belonged to the document a load replaces.
  ForgetCurrent();
  return document_->Load(WideString(path));
}

HRESULT XmlDocumentHelper::SaveFileA(const char* path) {
  if (path == nullptr) return E_INVALIDARG;
  WideString wide;
  if (!platform::NarrowPathToWide(path, &wide)) return E_FAIL;  // it would name another file
  return SaveFileW(wide.c_str());
}

HRESULT XmlDocumentHelper::SaveFileW(const WideChar* path) {
  if (path == nullptr) return E_INVALIDARG;
  if (!document_) return E_FAIL;
  return platform::SaveFile(WideString(path), [&](const WideString& file) { return document_->Save(file); });
}

HRESULT XmlDocumentHelper::SaveDocumentA(const char* path, const BuildFunction& build) {
  if (path == nullptr) return E_INVALIDARG;
  WideString wide;
  if (!platform::NarrowPathToWide(path, &wide)) return E_FAIL;  // it would name another file
  return SaveDocumentW(wide.c_str(), build);
}

HRESULT XmlDocumentHelper::SaveDocumentW(const WideChar* path, const BuildFunction& build) {
  if (path == nullptr) return E_INVALIDARG;
  const HRESULT reset = Reset();
  if (reset < 0) return reset;
  if (const std::unique_ptr<DomFileWriter> file = document_->CreateFileWriter()) {
    const HRESULT built = build(*file);
    if (built < 0) return built;
    return platform::SaveFile(WideString(path), [&](const WideString& written) {
      return platform::FileSystem().write_whole_file(written, file->bytes());
    });
  }
  TreeWriter tree(*this);
  const HRESULT built = build(tree);
  if (built < 0) return built;
  return SaveFileW(path);
}

}  // namespace orvel::xml
