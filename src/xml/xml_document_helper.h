// The host's XML document, and the attribute set of its current element,
// which every typed attribute read and write addresses.
//
// Names and narrow paths arrive in the system's narrow encoding. Paths reach
// the DOM as UTF-16, names as their bytes when plain ASCII and as UTF-16
// otherwise. Returned elements and node lists belong to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "host/subtitle_list.h"
#include "orvel_subtitle.h"
#include "text/wide_string.h"
#include "xml/dom.h"
#include "xml/entry_form.h"

namespace orvel::xml {

class XmlDocumentHelper {
 public:
  // A new document holding only the declaration (version 1.0, encoding
  // UTF-16), no element current. Without a DOM the object holds no document,
  // and every operation fails with its usual failure result.
  XmlDocumentHelper();
  // The same over the DOM `create` makes, at construction and at every
  // Reset, instead of CreateDomDocument's: a backend set up otherwise.
  using DomFactory = std::function<HRESULT(std::unique_ptr<DomDocument>*)>;
  explicit XmlDocumentHelper(DomFactory create);
  XmlDocumentHelper(const XmlDocumentHelper&) = delete;
  XmlDocumentHelper& operator=(const XmlDocumentHelper&) = delete;

  HRESULT creation_result() const { return creation_result_; }
  // Discards the document and creates it anew, as at construction.
  HRESULT Reset();
  // What the steps of one load or save share until it goes, which must be
  // before the document is reset or goes (see DomDocument::HoldWork).
  DomWorkPtr HoldWork() { return document_ ? document_->HoldWork() : nullptr; }

  HRESULT SelectElement(DomNode* element);
  HRESULT ClearSelection();

  DomNodePtr CreateRootElement(const char* name);
  // Puts a CR LF text node ahead of every element it creates; null when either
  // cannot be made.
  DomNodePtr CreateChildElement(DomNode* parent, const char* name);
  // The entry list under `list`, through the DOM's bulk pair
  // (DomDocument::ReadEntries and WriteEntries); each element is written
  // after a CR LF, as CreateChildElement writes one. E_FAIL for a null list.
  HRESULT ReadEntries(DomNode* list, const EntryForm& form, SubtitleList& entries);
  HRESULT WriteEntries(DomNode* list, const EntryForm& form, const SubtitleList& entries);
  DomNodePtr FindRoot(const char* name);
  DomNodePtr FindChild(DomNode* node, const char* name);
  DomNodeListPtr FindChildren(DomNode* node, const char* name);

  // The DOM's result, unchanged: S_FALSE for a file that cannot be read or
  // parsed. The element current before belonged to the old document: after a
  // load none is current. `parts` may let the DOM parse a large file in parts.
  HRESULT LoadFileA(const char* path, const LoadInParts& parts = {});
  HRESULT LoadFileW(const WideChar* path, const LoadInParts& parts = {});
  // Writes a new file beside the target and moves it over the target only
  // once complete: a failed save leaves the earlier file as it was (see
  // platform::SaveFile). A narrow path the system cannot convert exactly
  // fails, opening nothing.
  HRESULT SaveFileA(const char* path);
  HRESULT SaveFileW(const WideChar* path);

  // Typed attributes of the current element. Text readers take the
  // destination's capacity in `length` and return the size needed there.
  HRESULT GetAttributeTextA(const char* name, char* destination, std::int32_t* length);
  HRESULT GetAttributeTextW(const char* name, WideChar* destination, std::int32_t* length);
  // The same text straight into `value`, whose storage the caller reuses: the
  // size query and the copy in one step. Empty, with E_FAIL, when missing.
  HRESULT GetAttributeTextW(const char* name, WideString& value);
  HRESULT GetAttributeBool(const char* name, std::uint8_t* value);
  HRESULT GetAttributeInt32(const char* name, std::int32_t* value);
  HRESULT GetAttributeUInt32(const char* name, std::uint32_t* value);
  HRESULT GetAttributeFloat(const char* name, float* value);
  HRESULT GetAttributeInt64(const char* name, std::int64_t* value);
  HRESULT SetAttributeTextA(const char* name, const char* value);
  HRESULT SetAttributeTextW(const char* name, const WideChar* value);
  HRESULT SetAttributeBool(const char* name, std::uint8_t value);
  HRESULT SetAttributeInt32(const char* name, std::int32_t value);
  HRESULT SetAttributeUInt32(const char* name, std::uint32_t value);
  HRESULT SetAttributeFloat(const char* name, float value);
  HRESULT SetAttributeInt64(const char* name, std::int64_t value);

 private:
  // A narrow name as the DOM takes it; null is the empty name. Names of plain
  // name bytes pass as their bytes, without a conversion or an allocation.
  class NameText {
   public:
    explicit NameText(const char* narrow);
    NameText(const NameText&) = delete;  // the name may point into this object
    NameText& operator=(const NameText&) = delete;
    DomName name() const { return ascii_ != nullptr ? DomName{ascii_, {}} : DomName{nullptr, converted_}; }

   private:
    const char* ascii_ = "";
    WideString converted_;
  };
  HRESULT Create();
  HRESULT SetAttribute(const char* name, WideStringView value);
  HRESULT SetAsciiAttribute(const char* name, std::string_view ascii);
  // The text readers' shared steps; `convert` turns the value into Char text.
  template <typename Char, typename Convert>
  HRESULT GetAttributeText(const char* name, Char* destination, std::int32_t* length, Convert convert);
  // Reads a boolean or number from its narrow text, of at most 259 bytes.
  template <typename T, typename Parse>
  HRESULT GetAttributeNumber(const char* name, T* value, Parse parse);

  // Drops the current element; its attribute set is kept aside for the next
  // element made current.
  void ForgetCurrent();
  // The same, keeping nothing of the document.
  void ForgetDocumentsNodes();

  DomFactory create_;
  std::unique_ptr<DomDocument> document_;
  DomAttributesPtr current_attributes_;
  DomAttributesPtr spare_attributes_;
  // Storage every attribute read, and a write that must replace characters, reuses.
  WideString scratch_value_;
  HRESULT creation_result_ = E_FAIL;
};

}  // namespace orvel::xml
