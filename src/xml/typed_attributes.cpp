// Typed reads and writes of the current element's attributes, in the text
// forms of number_text.h.
#include <algorithm>
#include <type_traits>

#include "platform/narrow_text.h"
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
  if (!current_attributes_->GetValue(NameText(name).name(), scratch_value_)) return E_FAIL;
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
  scratch_value_.assign(ascii.begin(), ascii.end());
  return current_attributes_->SetValue(NameText(name).name(), scratch_value_);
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
