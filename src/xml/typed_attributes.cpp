// Typed reads and writes of the current element's attributes, in the text
// forms of number_text.h.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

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

// A boolean's or number's text in `buffer`, terminated; null when it does not
// fit there with its terminator. Numbers and flags are ASCII: any other
// character stands as a byte no number or flag holds, never as a code page's
// nearest fit (a full-width digit is not a digit), so every build reads the same.
const char* NumberText(WideStringView value, NumberBuffer& buffer) {
  if (value.size() >= buffer.size()) return nullptr;
  for (std::size_t i = 0; i < value.size(); ++i) {
    buffer[i] = value[i] < 0x80 ? static_cast<char>(value[i]) : '\x7F';
  }
  buffer[value.size()] = '\0';
  return buffer.data();
}

// A number from its UTF-8 value: most values are numbers in their plain form;
// other plain ASCII is its own narrow text. False when only its reader can
// take it (a number in other than plain ASCII).
template <typename Number>
bool ReadUtf8Number(const char* utf8, Number* value) {
  if (ParsePlainNumber(utf8, value)) return true;
  std::size_t length = 0;
  unsigned char bytes = 0;
  for (; utf8[length] != '\0' && length < kNumberTextCapacity; ++length) {
    bytes |= static_cast<unsigned char>(utf8[length]);
  }
  if (length >= kNumberTextCapacity || bytes >= 0x80) return false;
  const std::string_view text(utf8, length);
  if constexpr (std::is_same_v<Number, std::int32_t>) *value = static_cast<std::int32_t>(ParseInt32(text));
  if constexpr (std::is_same_v<Number, std::int64_t>) *value = ParseInt64(text);
  if constexpr (std::is_same_v<Number, float>) *value = ParseFloat(text);
  return true;
}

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

XmlDocumentHelper::AttributeReads::AttributeReads(XmlDocumentHelper& helper, std::span<const PlainName> names)
    : helper_(helper), names_(names) {
  found_.fill(kNotFound);
  const std::size_t count = helper.current_attributes_ && names.size() <= kMostInOnePass
                                ? helper.current_attributes_->GetUtf8Attributes(held_)
                                : 0;
  // Names usually come in the attributes' order, each at its own place; from
  // the first that does not, each is searched for. Since the names differ,
  // one found at its place is the first of its name.
  std::size_t read = 0;
  for (; read < std::min(count, names.size()) && names[read].Is(held_[read].name, held_[read].name_room); ++read) {
    found_[read] = static_cast<std::uint8_t>(read);
  }
  for (; read < names.size(); ++read) {
    for (std::size_t i = 0; i < std::min(count, held_.size()); ++i) {
      if (names[read].Is(held_[i].name, held_[i].name_room)) {
        found_[read] = static_cast<std::uint8_t>(i);
        break;
      }
    }
  }
}

template <typename Number>
void XmlDocumentHelper::AttributeReads::ReadNumber(std::size_t read, Number* value) {
  const DomAttributes::Utf8Attribute* const found = Found(read);
  if (found != nullptr && ReadUtf8Number(found->value, value)) return;
  const char* const name = names_[read].text;
  if constexpr (std::is_same_v<Number, std::int32_t>) helper_.GetAttributeInt32(name, value);
  if constexpr (std::is_same_v<Number, std::int64_t>) helper_.GetAttributeInt64(name, value);
  if constexpr (std::is_same_v<Number, float>) helper_.GetAttributeFloat(name, value);
}

void XmlDocumentHelper::AttributeReads::Read(std::size_t read, std::int32_t* value) { ReadNumber(read, value); }
void XmlDocumentHelper::AttributeReads::Read(std::size_t read, std::int64_t* value) { ReadNumber(read, value); }
void XmlDocumentHelper::AttributeReads::Read(std::size_t read, float* value) { ReadNumber(read, value); }
void XmlDocumentHelper::AttributeReads::Read(std::size_t read, WideString* text) {
  Decode(read, text, LineFeeds::kAsTheyAre);
}
void XmlDocumentHelper::AttributeReads::ReadWithCrLf(std::size_t read, WideString* text) {
  Decode(read, text, LineFeeds::kAsCrLf);
}

void XmlDocumentHelper::AttributeReads::Decode(std::size_t read, WideString* text, LineFeeds line_feeds) {
  const DomAttributes::Utf8Attribute* const found = Found(read);
  if (found == nullptr) {
    helper_.GetAttributeTextW(names_[read].text, *text);
    if (line_feeds == LineFeeds::kAsCrLf) *text = WithCarriageReturns(*text);
    return;
  }
  constexpr std::size_t kMostRoomKept = std::size_t{1} << 16, kShortTextUnits = 16;
  const std::string_view bytes(found->value);
  const std::size_t needed = Utf16Room(bytes.size(), line_feeds);
  if (needed > kMostRoomKept) {  // a text of unusual length takes room of its own, and no more than it needs
    Utf8ToUtf16(bytes, *text, line_feeds);
    text->shrink_to_fit();
    return;
  }
  WideString& room = helper_.decoding_room_;
  if (room.size() < needed) room.resize(std::min(std::max(needed, 2 * room.size()), kMostRoomKept));
  const auto length =
      static_cast<std::size_t>(Utf8ToUtf16(bytes, room.data(), line_feeds, found->value_room) - room.data());
  // The target's own storage is reused where the text fits it and fills at
  // least half of it; otherwise the text takes storage of its own size.
  if (text->capacity() < length || text->capacity() > 2 * length + kShortTextUnits) {
    WideString(room.data(), length).swap(*text);
  } else {
    text->assign(room.data(), length);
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
