// Typed reads and writes of the current element's attributes, in the text
// forms of number_text.h.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <variant>

#include "platform/narrow_text.h"
#include "text/line_feeds.h"
#include "text/utf8.h"
#include "xml/number_text.h"
#include "xml/xml_characters.h"
#include "xml/xml_document_helper.h"

namespace orvel::xml {
namespace {

// The text readers' protocol: the size needed (terminator included) always
// goes to `length`; the text is copied only when it fits, else the
// destination gets an empty text, capacity permitting.
template <typename Char>
HRESULT CopyOut(std::basic_string_view<Char> value, Char* destination, std::int32_t* length) {
  const std::size_t needed = value.size() + 1;
  const std::int32_t capacity = *length;
  *length = static_cast<std::int32_t>(std::min<std::size_t>(needed, INT32_MAX));
  if (destination == nullptr) return S_OK;
  if (capacity < 0 || static_cast<std::size_t>(capacity) < needed) {
    if (capacity >= 1) destination[0] = Char{};
    return E_INVALIDARG;
  }
  std::copy(value.begin(), value.end(), destination);
  destination[value.size()] = Char{};
  return S_OK;
}

// Plain ASCII has the same bytes in every narrow encoding the system runs
// under, so the usual values, numbers and booleans, need no conversion.
std::string ToNarrow(WideStringView value) {
  if (std::all_of(value.begin(), value.end(), [](WideChar unit) { return unit < 0x80; })) {
    return std::string(value.begin(), value.end());
  }
  return platform::WideToNarrow(value);
}

// A boolean's or number's narrow text in `buffer`, terminated; null when it
// does not fit there with its terminator.
const char* NumberText(WideStringView value, NumberBuffer& buffer) {
  if (value.size() < buffer.size()) {
    WideChar units = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      buffer[i] = static_cast<char>(value[i]);
      units |= value[i];
    }
    buffer[value.size()] = '\0';
    if (units < 0x80) return buffer.data();
  }
  const std::string narrow = platform::WideToNarrow(value);
  if (narrow.size() >= buffer.size()) return nullptr;
  std::copy(narrow.begin(), narrow.end(), buffer.begin());
  buffer[narrow.size()] = '\0';
  return buffer.data();
}

// ReadUtf8Value's reads by the type of their target.
struct Utf8ValueReader {
  const char* utf8;
  std::size_t readable;  // bytes from `utf8` on that may be read, past its terminator
  WideString& room;
  bool operator()(WideString* text) const { return Decode(text, LineFeeds::kAsTheyAre); }
  bool operator()(XmlDocumentHelper::TextWithCrLf read) const { return Decode(read.text, LineFeeds::kAsCrLf); }
  bool Decode(WideString* text, LineFeeds line_feeds) const {
    constexpr std::size_t kMostRoomKept = std::size_t{1} << 16, kShortTextUnits = 16;
    const std::string_view bytes(utf8);
    const std::size_t needed = Utf16Room(bytes.size(), line_feeds);
    if (needed > kMostRoomKept) {  // a text of unusual length takes room of its own, and no more than it needs
      Utf8ToUtf16(bytes, *text, line_feeds);
      text->shrink_to_fit();
      return true;
    }
    if (room.size() < needed) room.resize(std::min(std::max(needed, 2 * room.size()), kMostRoomKept));
    const auto length = static_cast<std::size_t>(Utf8ToUtf16(bytes, room.data(), line_feeds, readable) - room.data());
    // The target's own storage is reused where the text fits it and fills at
    // least half of it; otherwise the text takes storage of its own size.
    if (text->capacity() < length || text->capacity() > 2 * length + kShortTextUnits) {
      WideString(room.data(), length).swap(*text);
    } else {
      text->assign(room.data(), length);
    }
    return true;
  }
  // Most values are numbers in their plain form; other plain ASCII is its
  // own narrow text, and anything else takes the reader's conversion.
  template <typename Number>
  bool operator()(Number* field) const {
    if (ParsePlainNumber(utf8, field)) return true;
    std::size_t length = 0;
    unsigned char bytes = 0;
    for (; utf8[length] != '\0' && length < kNumberTextCapacity; ++length)
      bytes |= static_cast<unsigned char>(utf8[length]);
    if (length >= kNumberTextCapacity || bytes >= 0x80) return false;
    const std::string_view value(utf8, length);
    if constexpr (std::is_same_v<Number, std::int32_t>) *field = static_cast<std::int32_t>(ParseInt32(value));
    if constexpr (std::is_same_v<Number, std::int64_t>) *field = ParseInt64(value);
    if constexpr (std::is_same_v<Number, float>) *field = ParseFloat(value);
    return true;
  }
};

}  // namespace

template <typename Char, typename Convert>
HRESULT XmlDocumentHelper::GetAttributeText(const char* name, Char* destination, std::int32_t* length,
                                            Convert convert) {
  if (!current_attributes_) return E_FAIL;
  if (length == nullptr) return E_INVALIDARG;
  if (!current_attributes_->GetValue(NameText(name).name(), scratch_value_)) {
    if (destination != nullptr && *length >= 1) destination[0] = Char{};
    *length = 0;
    return E_FAIL;
  }
  decltype(auto) text = convert(scratch_value_);
  return CopyOut(std::basic_string_view<Char>(text), destination, length);
}

HRESULT XmlDocumentHelper::GetAttributeTextW(const char* name, WideChar* destination, std::int32_t* length) {
  return GetAttributeText(name, destination, length,
                          [](const WideString& value) -> const WideString& { return value; });
}

HRESULT XmlDocumentHelper::GetAttributeTextW(const char* name, WideString& value) {
  if (!current_attributes_ || !current_attributes_->GetValue(NameText(name).name(), value)) {
    value.clear();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT XmlDocumentHelper::GetAttributeTextA(const char* name, char* destination, std::int32_t* length) {
  return GetAttributeText(name, destination, length, ToNarrow);
}

template <typename T, typename Parse>
HRESULT XmlDocumentHelper::GetAttributeNumber(const char* name, T* value, Parse parse) {
  *value = T{};
  if (!current_attributes_) return E_FAIL;
  std::string_view ascii;
  switch (current_attributes_->GetAsciiValue(NameText(name).name(), &ascii, scratch_value_)) {
    case DomAttributes::Found::kNone:
      return E_FAIL;
    case DomAttributes::Found::kAscii:
      // Plain ASCII is its own narrow text in every narrow encoding.
      if (ascii.size() >= kNumberTextCapacity) return E_INVALIDARG;
      *value = static_cast<T>(parse(ascii));
      return S_OK;
    case DomAttributes::Found::kWide:
      break;
  }
  NumberBuffer buffer;
  const char* text = NumberText(scratch_value_, buffer);
  if (text == nullptr) return E_INVALIDARG;
  *value = static_cast<T>(parse(std::string_view(text)));
  return S_OK;
}

HRESULT XmlDocumentHelper::GetAttributeBool(const char* name, std::uint8_t* value) {
  return GetAttributeNumber(name, value, ParseBool);
}

HRESULT XmlDocumentHelper::GetAttributeInt32(const char* name, std::int32_t* value) {
  return GetAttributeNumber(name, value, ParseInt32);
}

HRESULT XmlDocumentHelper::GetAttributeUInt32(const char* name, std::uint32_t* value) {
  return GetAttributeNumber(name, value, ParseUInt32);
}

HRESULT XmlDocumentHelper::GetAttributeFloat(const char* name, float* value) {
  return GetAttributeNumber(name, value, ParseFloat);
}

HRESULT XmlDocumentHelper::GetAttributeInt64(const char* name, std::int64_t* value) {
  return GetAttributeNumber(name, value, ParseInt64);
}

bool XmlDocumentHelper::ReadUtf8Value(const AttributeTarget& target, const DomAttributes::Utf8Attribute& attribute) {
  return std::visit(Utf8ValueReader{attribute.value, attribute.value_room, decoding_room_}, target);
}

void XmlDocumentHelper::ReadOneByOne(const PlainName& name, const AttributeTarget& target) {
  struct Reader {
    XmlDocumentHelper& helper;
    const char* name;
    void operator()(std::int32_t* field) const { helper.GetAttributeInt32(name, field); }
    void operator()(std::int64_t* field) const { helper.GetAttributeInt64(name, field); }
    void operator()(float* field) const { helper.GetAttributeFloat(name, field); }
    void operator()(WideString* text) const { helper.GetAttributeTextW(name, *text); }
    void operator()(TextWithCrLf read) const {
      helper.GetAttributeTextW(name, *read.text);
      *read.text = WithCarriageReturns(*read.text);
    }
  };
  std::visit(Reader{*this, name.text}, target);
}

void XmlDocumentHelper::GetAttributes(std::span<const PlainName> names, std::span<const AttributeTarget> targets) {
  constexpr std::size_t kMostInOnePass = 16;
  std::array<DomAttributes::Utf8Attribute, kMostInOnePass> held;
  const std::size_t reads = names.size();
  const std::size_t count =
      current_attributes_ && reads <= kMostInOnePass ? current_attributes_->GetUtf8Attributes(held) : 0;
  // A read is taken by the first attribute of its name, as its reader finds
  // it. A bit a read: taken, and done.
  std::uint32_t taken = 0, done = 0;
  std::size_t next = 0;  // reads usually come in the attributes' order
  for (std::size_t i = 0; i < std::min(count, held.size()); ++i) {
    for (std::size_t k = 0, r = next; k < reads; ++k, r = r + 1 < reads ? r + 1 : 0) {
      // The same bytes name the same attribute, since the names asked for are of plain name bytes.
      if ((taken >> r & 1) != 0 || !names[r].Is(held[i].name, held[i].name_room)) continue;
      taken |= 1u << r;
      done |= ReadUtf8Value(targets[r], held[i]) ? 1u << r : 0;
      next = r + 1 < reads ? r + 1 : 0;
      break;
    }
  }
  if (reads <= kMostInOnePass && done == (1u << reads) - 1) return;
  for (std::size_t r = 0; r < reads; ++r) {
    if (r >= kMostInOnePass || (done >> r & 1) == 0) ReadOneByOne(names[r], targets[r]);
  }
}

HRESULT XmlDocumentHelper::SetAttribute(const char* name, WideStringView value) {
  if (!current_attributes_) return E_FAIL;
  // Every value a save writes must load again in a strict parser.
  return current_attributes_->SetValue(NameText(name).name(), WithXmlCharactersOnly(value, scratch_value_));
}

HRESULT XmlDocumentHelper::SetAttributeTextW(const char* name, const WideChar* value) {
  return SetAttribute(name, value != nullptr ? WideStringView(value) : WideStringView());
}

HRESULT XmlDocumentHelper::SetAttributeTextA(const char* name, const char* value) {
  return SetAttribute(name, platform::NarrowToWide(value != nullptr ? value : ""));
}

// Numbers and booleans are written as plain ASCII, the same text in every
// narrow encoding and never a character XML forbids.
HRESULT XmlDocumentHelper::SetAsciiAttribute(const char* name, std::string_view ascii) {
  if (!current_attributes_) return E_FAIL;
  return current_attributes_->SetAsciiValue(NameText(name).name(), ascii);
}

HRESULT XmlDocumentHelper::SetAttributeBool(const char* name, std::uint8_t value) {
  return SetAsciiAttribute(name, FormatBool(value));
}

HRESULT XmlDocumentHelper::SetAttributeInt32(const char* name, std::int32_t value) {
  NumberBuffer buffer;
  return SetAsciiAttribute(name, FormatInt32(value, buffer));
}

HRESULT XmlDocumentHelper::SetAttributeUInt32(const char* name, std::uint32_t value) {
  NumberBuffer buffer;
  return SetAsciiAttribute(name, FormatUInt32(value, buffer));
}

HRESULT XmlDocumentHelper::SetAttributeFloat(const char* name, float value) {
  NumberBuffer buffer;
  return SetAsciiAttribute(name, FormatFloat(value, buffer));
}

HRESULT XmlDocumentHelper::SetAttributeInt64(const char* name, std::int64_t value) {
  NumberBuffer buffer;
  return SetAsciiAttribute(name, FormatInt64(value, buffer));
}

}  // namespace orvel::xml
