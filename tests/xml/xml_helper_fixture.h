// A document helper with a directory of its own, and ways to see what it saves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/temp_dir.h"
#include "support/wine.h"
#include "text/utf8.h"
#include "xml/xml_document_helper.h"

namespace orvel::xml {

using testing::ReadBytes;
using testing::TempDir;
using testing::Wide;
using testing::WriteBytes;

inline constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

class XmlHelper : public ::testing::Test {
 protected:
  // The document as the file holds it, after the byte order mark, in UTF-8.
  std::string SavedText() {
    const auto path = dir_ / "saved.xml";
    EXPECT_EQ(document_.SaveFileW(Wide(path).c_str()), S_OK);
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
      if (!testing::RunningUnderWine()) ADD_FAILURE() << "no UTF-16 little-endian byte order mark";
      return bytes;  // Wine saves UTF-8
    }
    WideString units((bytes.size() - 2) / 2, WideChar{});
    std::memcpy(units.data(), bytes.data() + 2, units.size() * 2);
    return Utf16ToUtf8(units);
  }

  HRESULT LoadText(const std::string& utf8) {
    const auto path = dir_ / "load.xml";
    WriteBytes(path, utf8);
    return document_.LoadFileW(Wide(path).c_str());
  }

  // The named attribute of the current element as UTF-8, or "(missing)".
  std::string AttributeText(const char* name) {
    WideChar value[300];
    std::int32_t length = 300;
    if (document_.GetAttributeTextW(name, value, &length) < 0) return "(missing)";
    return Utf16ToUtf8(value);
  }

  // A root element "R", current.
  DomNodePtr CurrentRoot() {
    DomNodePtr root = document_.CreateRootElement("R");
    EXPECT_EQ(document_.SelectElement(root.get()), S_OK);
    return root;
  }

  TempDir dir_;
  XmlDocumentHelper document_;
};

}  // namespace orvel::xml
