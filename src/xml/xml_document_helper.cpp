#include "xml/xml_document_helper.h"

#include <array>
#include <utility>

#include "platform/file_system.h"
#include "platform/narrow_text.h"

namespace orvel::xml {
namespace {

// Letters, digits and "_.:-": the same bytes in every ASCII-based narrow
// encoding, and in UTF-8 and (unit by unit) UTF-16.
constexpr bool IsPlainNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == ':' || c == '-';
}

// The plain name bytes as a table, for names checked at every read and write.
constexpr auto kPlainNameBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = IsPlainNameByte(static_cast<char>(c));
  return plain;
}();

// What every child element is preceded by.
constexpr WideStringView kLineBreak = ORVEL_WIDE("\r\n");

}  // namespace

XmlDocumentHelper::NameText::NameText(const char* narrow) {
  if (narrow == nullptr) return;
  const char* end = narrow;
  while (kPlainNameBytes[static_cast<unsigned char>(*end)]) ++end;
  // The terminator is not a plain byte either, so the scan cannot run past it: "id" stops at its
  // end and stays narrow, "a b" stops at the space and is converted.
  if (*end == '\0') {
    // Only the pointer is kept, so the caller's name must outlive this object.
    ascii_ = narrow;
  } else {
    // Null here is what makes name() choose the converted text.
    ascii_ = nullptr;
    converted_ = platform::NarrowToWide(narrow);
  }
}

XmlDocumentHelper::XmlDocumentHelper() : XmlDocumentHelper(CreateDomDocument) {}

XmlDocumentHelper::XmlDocumentHelper(DomFactory create) : create_(std::move(create)) { creation_result_ = Create(); }

void XmlDocumentHelper::ForgetCurrent() {
  // Without the test, a second call in a row would overwrite the spare set with an empty pointer.
  if (current_attributes_) spare_attributes_ = std::move(current_attributes_);
}

void XmlDocumentHelper::ForgetDocumentsNodes() {
  // This comes before the reset because it moves the current set into the spare pointer; the other
  // way round, that set would survive.
  ForgetCurrent();
  spare_attributes_.reset();
}

HRESULT XmlDocumentHelper::Reset() {
  ForgetDocumentsNodes();
  document_.reset();
  // A helper made with ElementAccess gains a document of its own here.
  creation_result_ = Create();
  return creation_result_;
}

HRESULT XmlDocumentHelper::Create() {
  HRESULT result = create_(&document_);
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
  // A null element returns before anything changes, so the earlier selection stays.
  if (element == nullptr) return E_FAIL;
  ForgetCurrent();
  current_attributes_ = std::move(spare_attributes_);
  // The pointer passed in may still hold the previous element's set. On failure it is dropped, not
  // kept as a spare.
  if (element->GetAttributes(&current_attributes_) < 0) {
    current_attributes_.reset();
    return E_FAIL;
  }
  return S_OK;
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
  // Reached only on success; a failed creation leaves the earlier selection in place.
  ForgetCurrent();
  return element;
}

DomNodePtr XmlDocumentHelper::CreateChildElement(DomNode* parent, const char* name) {
  if (parent == nullptr || !document_) return nullptr;
  DomNodePtr element = document_->CreateElement(NameText(name).name());
  if (!element) return nullptr;
  // A line break the document refuses is as much a failed write as the element.
  DomNodePtr line_break = document_->CreateTextNode(kLineBreak);
  if (!line_break || parent->AppendChild(*line_break) < 0 || parent->AppendChild(*element) < 0) return nullptr;
  ForgetCurrent();
  return element;
}

HRESULT XmlDocumentHelper::ReadEntries(DomNode* list, const EntryForm& form, SubtitleList& entries) {
  if (list == nullptr || !document_) return E_FAIL;
  return document_->ReadEntries(*list, form, entries);
}

HRESULT XmlDocumentHelper::WriteEntries(DomNode* list, const EntryForm& form, const SubtitleList& entries) {
  if (list == nullptr || !document_) return E_FAIL;
  return document_->WriteEntries(*list, kLineBreak, form, entries);
}

DomNodePtr XmlDocumentHelper::FindRoot(const char* name) {
  if (!document_) return nullptr;
  DomNodePtr document_node = document_->AsNode();
  // A null document node needs no test here, as FindChild answers it with null.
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

HRESULT XmlDocumentHelper::LoadFileA(const char* path, const LoadInParts& parts) {
  if (path == nullptr) return E_INVALIDARG;
  WideString wide;
  if (!platform::NarrowPathToWide(path, &wide)) return E_FAIL;  // it would name another file
  return LoadFileW(wide.c_str(), parts);
}

HRESULT XmlDocumentHelper::LoadFileW(const WideChar* path, const LoadInParts& parts) {
  if (path == nullptr) return E_INVALIDARG;
  if (!document_) return E_FAIL;
  // The current element belonged to the document a load replaces.
  ForgetDocumentsNodes();
  return document_->Load(WideString(path), parts);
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
  // The callback writes to the name SaveFile hands it, not to `path`.
  return platform::SaveFile(WideString(path), [&](const WideString& file) { return document_->Save(file); });
}

}  // namespace orvel::xml
