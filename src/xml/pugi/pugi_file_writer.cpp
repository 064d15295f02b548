/*
 * Builds an XML document as UTF-16 bytes in one growing buffer, with no tree behind it. The
 * constructor writes the byte order mark and declaration, and each later call appends at the end.
 * A stack of open elements tells which calls are allowed: a start tag stays unclosed so that
 * attributes can follow, until its first child or its end closes it. Calls out of order return
 * E_FAIL before they append anything.
 */
#include "xml/pugi/pugi_file_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "xml/number_text.h"
#include "xml/xml_characters.h"

namespace orvel::xml {
namespace {

class PugiFileWriter final : public DomFileWriter {
 public:
  PugiFileWriter() {
    // Goes out low byte first, as FF FE, which marks the bytes after it as little-endian.
    Unit(0xFEFF);
    Ascii("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
  }

  HRESULT StartElement(const char* name) override {
    if (!open_.empty()) {
      // The parent's start tag was left open for attributes; only its first child closes it.
      if (!open_.back().has_children) Unit('>');
      open_.back().has_children = true;
      Ascii("\r\n");
    } else if (root_written_) {
      return E_FAIL;  // a document has one root element
    }
    root_written_ = true;
    Unit('<');
    Ascii(name);
    open_.push_back({name, false});
    return S_OK;
  }

  HRESULT EndElement() override {
    if (open_.empty()) return E_FAIL;
    // Without children the start tag is still open, so "/>" ends both it and the element.
    if (open_.back().has_children) {
      Ascii("</");
      Ascii(open_.back().name);
      Unit('>');
    } else {
      Ascii("/>");
    }
    open_.pop_back();
    return S_OK;
  }

  HRESULT SetAttributeTextW(const char* name, const WideChar* value) override {
    if (!AttributeAllowed()) return E_FAIL;
    // Every value a save writes must load again in a strict parser.
    const WideStringView text =
        WithXmlCharactersOnly(value != nullptr ? WideStringView(value) : WideStringView(), scratch_);
    StartAttribute(name);
    Escaped(text);
    Unit('"');
    return S_OK;
  }
  HRESULT SetAttributeBool(const char* name, std::uint8_t value) override { return Number(name, FormatBool(value)); }
  HRESULT SetAttributeInt32(const char* name, std::int32_t value) override {
    NumberBuffer buffer;
    return Number(name, FormatInt32(value, buffer));
  }
  HRESULT SetAttributeUInt32(const char* name, std::uint32_t value) override {
    NumberBuffer buffer;
    return Number(name, FormatUInt32(value, buffer));
  }
  HRESULT SetAttributeFloat(const char* name, float value) override {
    NumberBuffer buffer;
    return Number(name, FormatFloat(value, buffer));
  }
  HRESULT SetAttributeInt64(const char* name, std::int64_t value) override {
    NumberBuffer buffer;
    return Number(name, FormatInt64(value, buffer));
  }

  // The view points into the growing buffer, so take it after the last write: a later append may
  // move the storage. Elements still open are not closed here.
  std::string_view bytes() const override { return bytes_; }

 private:
  struct OpenElement {
    // Only the pointer is kept, so the caller's name must stay alive and unchanged until
    // EndElement writes it again.
    const char* name;
    bool has_children;
  };

  // Attributes belong to the element started last, before its children.
  bool AttributeAllowed() const { return !open_.empty() && !open_.back().has_children; }

  HRESULT Number(const char* name, std::string_view text) {
    if (!AttributeAllowed()) return E_FAIL;
    StartAttribute(name);
    Ascii(text);  // number and boolean forms need no escape
    Unit('"');
    return S_OK;
  }

  void StartAttribute(const char* name) {
    Unit(' ');
    Ascii(name);
    Ascii("=\"");
  }

  // pugixml's escapes in a double-quoted attribute value: & < " and every
  // control character as a two-digit reference; > and ' stay as they are.
  void Escaped(WideStringView text) {
    const WideChar* run = text.data();
    const WideChar* const end = run + text.size();
    for (const WideChar* at = run; at != end; ++at) {
      const WideChar unit = *at;
      if (unit > '"' && unit != '&' && unit != '<') continue;  // nearly every unit
      if (unit == ' ' || unit == '!') continue;
      // Plain units are copied in runs: for a<b this writes a, then the switch writes &lt;, and
      // the call after the loop writes b.
      Units(run, at);
      run = at + 1;
      switch (unit) {
        case '&':
          Ascii("&amp;");
          break;
        case '<':
          Ascii("&lt;");
          break;
        case '"':
          Ascii("&quot;");
          break;
        default: {
          // Only units below 32 get here, so two digits are enough: a tab, 9, becomes &#09;.
          const char reference[] = {'&', '#', static_cast<char>('0' + unit / 10), static_cast<char>('0' + unit % 10),
                                    ';'};
          // The array has no terminator, so its length must be passed.
          Ascii(std::string_view(reference, sizeof reference));
        }
      }
    }
    Units(run, end);
  }

  // UTF-16 LE code units, as bytes.
  void Unit(WideChar unit) {
    bytes_.push_back(static_cast<char>(unit & 0xFF));
    bytes_.push_back(static_cast<char>(unit >> 8));
  }
  void Units(const WideChar* from, const WideChar* to) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 2 * static_cast<std::size_t>(to - from));
    char* out = bytes_.data() + at;
    for (; from != to; ++from) {
      *out++ = static_cast<char>(*from & 0xFF);
      *out++ = static_cast<char>(*from >> 8);
    }
  }
  // Gives each char a zero high byte, which is right only for ASCII; element and attribute names
  // pass through here unescaped.
  void Ascii(std::string_view text) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 2 * text.size());
    char* out = bytes_.data() + at;
    for (const char c : text) {
      *out++ = c;
      *out++ = '\0';
    }
  }

  std::string bytes_;
  std::vector<OpenElement> open_;
  // Stays true once the root has ended, which is how a second root is refused when the stack is
  // empty.
  bool root_written_ = false;
  WideString scratch_;
};

}  // namespace

std::unique_ptr<DomFileWriter> CreatePugiFileWriter() { return std::make_unique<PugiFileWriter>(); }

}  // namespace orvel::xml
