// A document written in one pass, element by element, as a save makes it.
// XmlDocumentHelper::SaveDocumentW hands one to the code that writes the
// document: either it builds the DOM tree that the DOM then saves, or, where
// the DOM backend has one, it writes the file's bytes straight away, the very
// bytes the DOM's save would write for that tree.
#pragma once

#include <cstdint>

#include "orvel_subtitle.h"
#include "text/wide_string.h"

namespace orvel::xml {

class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;
  // The root element first; every later element is a child of the innermost
  // one not yet ended, after a CR LF line break. An element's attributes come
  // before its children. Names are plain ASCII.
  virtual HRESULT StartElement(const char* name) = 0;
  virtual HRESULT EndElement() = 0;
  // Attributes of the element started last, in the forms of the
  // XmlDocumentHelper setters of the same names; null text is empty.
  virtual HRESULT SetAttributeTextW(const char* name, const WideChar* value) = 0;
  virtual HRESULT SetAttributeBool(const char* name, std::uint8_t value) = 0;
  virtual HRESULT SetAttributeInt32(const char* name, std::int32_t value) = 0;
  virtual HRESULT SetAttributeUInt32(const char* name, std::uint32_t value) = 0;
  virtual HRESULT SetAttributeFloat(const char* name, float value) = 0;
  virtual HRESULT SetAttributeInt64(const char* name, std::int64_t value) = 0;
};

}  // namespace orvel::xml
