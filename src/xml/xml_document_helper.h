// The host's XML document, and the attribute set of its current element,
// which every typed attribute read and write addresses.
//
// Names and narrow paths arrive in the system's narrow encoding. Paths reach
// the DOM as UTF-16, names as their bytes when plain ASCII and as UTF-16
// otherwise. Returned elements and node lists belong to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "orvel_subtitle.h"
#include "text/line_feeds.h"
#include "text/wide_string.h"
#include "xml/dom.h"

namespace orvel::xml {

class XmlDocumentHelper {
 public:
  // A new document holding only the declaration (version 1.0, encoding
  // UTF-16), no element current. Without a DOM the object holds no document,
  // and every operation fails with its usual failure result.
  XmlDocumentHelper();
  // A helper without a document of its own, which selects, reads and writes
  // elements of another helper's document: one for each thread that shares a
  // load or a save.
  struct ElementAccess {};
  explicit XmlDocumentHelper(ElementAccess) {}
  XmlDocumentHelper(const XmlDocumentHelper&) = delete;
  XmlDocumentHelper& operator=(const XmlDocumentHelper&) = delete;

  HRESULT creation_result() const { return creation_result_; }
  // Whether element readers on several threads may read the loaded document at once.
  bool ReadsConcurrently() const { return document_ && document_->ReadsConcurrently(); }
  // Whether child writers may each be used on a thread of its own.
  bool BuildsConcurrently() const { return document_ && document_->BuildsConcurrently(); }
  // Discards the document and creates it anew, as at construction.
  HRESULT Reset();

  HRESULT SelectElement(DomNode* element);
  // Makes the next node of `list` current, as SelectElement would; false,
  // with none current, after the last.
  bool SelectNext(DomNodeList& list);
  HRESULT ClearSelection();

  DomNodePtr CreateRootElement(const char* name);
  // Puts a CR LF text node ahead of every element it creates; null when either
  // cannot be made.
  DomNodePtr CreateChildElement(DomNode* parent, const char* name);
  // Many children of `parent` as CreateChildElement makes them, for elements
  // that are only written; those of several writers made in turn follow each
  // other in that order. Null when it cannot be made.
  DomChildWriterPtr CreateChildWriter(DomNode* parent, const char* name);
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
  // A name fixed when the program is built, checked then to be of plain name
  // bytes: the same bytes in the document name the same attribute.
  struct PlainName {
    // NOLINTNEXTLINE: implicit, as a literal is written
    consteval PlainName(const char* name) : text(name), words(Checked(name)) {}
    // Letters, digits and "_.:-": the same bytes in every ASCII-based narrow
    // encoding, and in UTF-8 and (unit by unit) UTF-16.
    static constexpr bool IsPlainNameByte(char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
             c == ':' || c == '-';
    }
    // Whether the terminated name at `held`, of which `room` bytes may be
    // read (see DomAttributes::Utf8Attribute), is this one.
    bool Is(const char* held, std::size_t room) const { return words.Match(held, room, text); }
    const char* text;
    NameWords words;

   private:
    static consteval std::string_view Checked(const char* name) {
      const std::string_view bytes(name);
      for (const char c : bytes) {
        if (!IsPlainNameByte(c)) throw "an attribute name of letters, digits and _.:- only";
      }
      return bytes;
    }
  };
  // The attributes of the current element that `names` name, found in one
  // pass over its attributes where the backend holds UTF-8. Each read then
  // gives its target what the reader of its type gives (GetAttributeInt32,
  // GetAttributeInt64, GetAttributeFloat, GetAttributeTextW), and
  // ReadWithCrLf that text with its line feeds put down as CR LF
  // (text/line_feeds.h); `read` is the name's place in `names`, whose names
  // differ from each other. A name is taken by its first attribute, as its
  // reader finds it; one the pass did not find is left to that reader.
  class AttributeReads {
   public:
    AttributeReads(XmlDocumentHelper& helper, std::span<const PlainName> names);
    AttributeReads(const AttributeReads&) = delete;
    AttributeReads& operator=(const AttributeReads&) = delete;
    void Read(std::size_t read, std::int32_t* value);
    void Read(std::size_t read, std::int64_t* value);
    void Read(std::size_t read, float* value);
    void Read(std::size_t read, WideString* text);
    void ReadWithCrLf(std::size_t read, WideString* text);

   private:
    static constexpr std::size_t kMostInOnePass = 16;
    static constexpr std::uint8_t kNotFound = 0xFF;
    // Its attribute among those held, or null.
    const DomAttributes::Utf8Attribute* Found(std::size_t read) const {
      return read < found_.size() && found_[read] != kNotFound ? &held_[found_[read]] : nullptr;
    }
    template <typename Number>
    void ReadNumber(std::size_t read, Number* value);
    void Decode(std::size_t read, WideString* text, LineFeeds line_feeds);

    XmlDocumentHelper& helper_;
    std::span<const PlainName> names_;
    std::array<DomAttributes::Utf8Attribute, kMostInOnePass> held_;
    std::array<std::uint8_t, kMostInOnePass> found_;
  };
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

  std::unique_ptr<DomDocument> document_;
  DomAttributesPtr current_attributes_;
  DomAttributesPtr spare_attributes_;
  // Storage every attribute read, and a write that must replace characters, reuses.
  WideString scratch_value_;
  // Where AttributeReads decodes a text before copying it out at its size;
  // it only grows (up to a limit), so that no read fills it first.
  WideString decoding_room_;
  HRESULT creation_result_ = E_FAIL;
};

}  // namespace orvel::xml
