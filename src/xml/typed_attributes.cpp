// Typed reads and writes of the current element's attributes, in the text
// forms of number_text.h.
#include <algorithm>
#include <cstring>

#include "platform/narrow_text.h"
#include "xml/number_text.h"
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

}  // namespace

template <typename Char, typename Convert>
HRESULT XmlDocumentHelper::GetAttributeText(const char* name, Char* destination,
                                            std::int32_t* length, Convert convert, bool remember) {
  if (!current_attributes_) return E_FAIL;
  if (length == nullptr) return E_INVALIDARG;
  const NameText wide_name(name);
  std::optional<WideString> looked_up;
  const std::optional<WideString>* found = &last_value_;
  if (!remember || !last_value_ || wide_name.view() != last_name_) {
    looked_up = current_attributes_->GetValue(wide_name.view());
    found = &looked_up;
    if (remember) {
      last_name_.assign(wide_name.view());
      last_value_ = std::move(looked_up);
      found = &last_value_;
    }
  }
  const std::optional<WideString>& value = *found;
  if (!value) {
    if (destination != nullptr && *length >= 1) destination[0] = Char{};
    *length = 0;
    return E_FAIL;
  }
  decltype(auto) text = convert(*value);
  return CopyOut(std::basic_string_view<Char>(text), destination, length);
}

HRESULT XmlDocumentHelper::GetAttributeTextW(const char* name, WideChar* destination,
                                             std::int32_t* length) {
  return GetAttributeText(
      name, destination, length, [](const WideString& value) -> const WideString& { return value; }, true);
}

HRESULT XmlDocumentHelper::GetAttributeTextA(const char* name, char* destination,
                                             std::int32_t* length) {
  return GetAttributeText(name, destination, length, platform::WideToNarrow, false);
}

template <typename T, typename Parse>
HRESULT XmlDocumentHelper::GetAttributeNumber(const char* name, T* value, Parse parse) {
  NumberBuffer buffer;
  std::int32_t length = static_cast<std::int32_t>(buffer.size());
  const HRESULT result = GetAttributeTextA(name, buffer.data(), &length);
  if (result < 0) {
    *value = T{};
    return result;
  }
  *value = static_cast<T>(parse(std::string_view(buffer.data(), std::strlen(buffer.data()))));
  return S_OK;
}

HRESULT XmlDocumentHelper::GetAttributeBool(const char* name, std::uint8_t* value) {
  return GetAttributeNumber(name, value, ParseBool);
}

HRESULT XmlDocumentHelper::GetAttributeInt32(const char* name, std::uint32_t* value) {
  return GetAttributeNumber(name, value, ParseInt32);
}

HRESULT XmlDocumentHelper::GetAttributeInt32(const char* name, std::int32_t* value) {
  return GetAttributeNumber(name, value, ParseInt32);
}

HRESULT XmlDocumentHelper::GetAttributeFloat(const char* name, float* value) {
  return GetAttributeNumber(name, value, ParseFloat);
}

HRESULT XmlDocumentHelper::GetAttributeInt64(const char* name, std::int64_t* value) {
  return GetAttributeNumber(name, value, ParseInt64);
}

HRESULT XmlDocumentHelper::SetAttribute(const char* name, WideStringView value) {
  if (!current_attributes_) return E_FAIL;
  last_name_.clear();
  last_value_.reset();
  return current_attributes_->SetValue(NameText(name).view(), value);
}

HRESULT XmlDocumentHelper::SetAttributeTextW(const char* name, const WideChar* value) {
  return SetAttribute(name, value != nullptr ? WideStringView(value) : WideStringView());
}

HRESULT XmlDocumentHelper::SetAttributeTextA(const char* name, const char* value) {
  return SetAttribute(name, platform::NarrowToWide(value != nullptr ? value : ""));
}

HRESULT XmlDocumentHelper::SetAttributeBool(const char* name, std::uint8_t value) {
  return SetAttributeTextA(name, FormatBool(value));
}

HRESULT XmlDocumentHelper::SetAttributeInt32(const char* name, std::int32_t value) {
  NumberBuffer buffer;
  return SetAttributeTextA(name, FormatInt32(value, buffer).data());
}

HRESULT XmlDocumentHelper::SetAttributeUInt32(const char* name, std::uint32_t value) {
  NumberBuffer buffer;
  return SetAttributeTextA(name, FormatUInt32(value, buffer).data());
}

HRESULT XmlDocumentHelper::SetAttributeFloat(const char* name, float value) {
  NumberBuffer buffer;
  return SetAttributeTextA(name, FormatFloat(value, buffer).data());
}

HRESULT XmlDocumentHelper::SetAttributeInt64(const char* name, std::int64_t value) {
  NumberBuffer buffer;
  return SetAttributeTextA(name, FormatInt64(value, buffer).data());
}

}  // namespace orvel::xml
