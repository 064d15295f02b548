// A document saved through SaveDocumentW, which a DOM backend may write
// straight to its file, holds the very bytes of the same tree built in the
// DOM and saved by it: every escape, replaced character and number form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "xml/xml_helper_fixture.h"

namespace orvel::xml {
namespace {

// The reference: the tree built in the helper's DOM, element by element.
class DomTreeReference final : public DocumentWriter {
 public:
  // Keeps only a reference, so the helper has to outlive this writer.
  explicit DomTreeReference(XmlDocumentHelper& document) : document_(document) {}
  // With nothing open the element becomes the root, otherwise a child of the innermost open one.
  // Selecting it directs the attribute calls that follow to it. If it cannot be created, E_FAIL is
  // returned before the stack changes.
  HRESULT StartElement(const char* name) override {
    DomNodePtr element =
        open_.empty() ? document_.CreateRootElement(name) : document_.CreateChildElement(open_.back().get(), name);
    if (!element) return E_FAIL;
    document_.SelectElement(element.get());
    // The stack keeps the node so that its raw pointer can serve as the parent of later children.
    // The move comes last because `element` is still needed for the selection.
    open_.push_back(std::move(element));
    return S_OK;
  }
  // The selection is cleared, not given back to the parent, so an element's attributes must be set
  // before its first child starts. Each call needs an open element: pop_back on an empty vector is
  // undefined.
  HRESULT EndElement() override {
    open_.pop_back();
    return document_.ClearSelection();
  }
  HRESULT SetAttributeTextW(const char* n, const WideChar* v) override { return document_.SetAttributeTextW(n, v); }
  HRESULT SetAttributeBool(const char* n, std::uint8_t v) override { return document_.SetAttributeBool(n, v); }
  HRESULT SetAttributeInt32(const char* n, std::int32_t v) override { return document_.SetAttributeInt32(n, v); }
  HRESULT SetAttributeUInt32(const char* n, std::uint32_t v) override { return document_.SetAttributeUInt32(n, v); }
  HRESULT SetAttributeFloat(const char* n, float v) override { return document_.SetAttributeFloat(n, v); }
  HRESULT SetAttributeInt64(const char* n, std::int64_t v) override { return document_.SetAttributeInt64(n, v); }

 private:
  XmlDocumentHelper& document_;
  // Runs from the root to the innermost open element.
  std::vector<DomNodePtr> open_;
};

class DocumentWriting : public XmlHelper {
 protected:
  // The saved file both ways; the first through SaveDocumentW.
  std::pair<std::string, std::string> SavedBothWays(const XmlDocumentHelper::BuildFunction& build) {
    const auto written = dir_ / "written.xml", built = dir_ / "built.xml";
    // `build` runs twice, here and on the reference below, so it must make the same calls each
    // time.
    EXPECT_EQ(document_.SaveDocumentW(Wide(written).c_str(), build), S_OK);
    // Empties the helper so that the reference tree starts from nothing.
    EXPECT_EQ(document_.Reset(), S_OK);
    DomTreeReference tree(document_);
    EXPECT_EQ(build(tree), S_OK);
    EXPECT_EQ(document_.SaveFileW(Wide(built).c_str()), S_OK);
    return {ReadBytes(written), ReadBytes(built)};
  }
};

TEST_F(DocumentWriting, TextValuesAreEscapedAndReplacedAsTheDomSavesThem) {
  // 13 UTF-16 units repeated 20000 times, 260000 in all, mixing escaped, plain and non-ASCII
  // characters.
  const WideString long_text = [] {
    WideString text;
    for (int i = 0; i < 20000; ++i) text += ORVEL_WIDE("ab&<>\"' \t\r\n\u00E9\u4E2D");
    return text;
  }();
  const WideString cases[] = {
      ORVEL_WIDE(""),
      ORVEL_WIDE("plain text, with spaces!"),
      ORVEL_WIDE("a&b<c>d\"e'f&amp;]]>"),
      ORVEL_WIDE("\t\n\r\r\n tab and line ends"),
      WideString{0x01, 'x', 0x1F, 0x7F, 0x80, 0x9F},  // controls XML forbids, and C1 ones it allows
      WideString{'a', 0xD800},                        // a lone high surrogate at the end
      WideString{0xDC00, 'a', 0xD83D, 0xDE00},        // a lone low one, then a pair
      WideString{0xFFFE, 0xFFFF, 0xFFFD, 0xE000},
      ORVEL_WIDE("caf\u00E9 \u4E2D\u6587 \u05E9\u05DC\u05D5\u05DD"),
      long_text,
  };
  for (const WideString& text : cases) {
    // The first 40 units keep the label short for the long text.
    SCOPED_TRACE(Utf16ToUtf8(text.substr(0, 40)));
    const auto [written, built] = SavedBothWays([&](DocumentWriter& d) {
      d.StartElement("Root");
      d.SetAttributeTextW("String", text.c_str());
      // A null pointer must be treated alike both ways; the test does not fix what the result is.
      d.SetAttributeTextW("Null", nullptr);
      return d.EndElement();
    });
    EXPECT_EQ(written, built);
  }
}

TEST_F(DocumentWriting, NumbersAndTheShapeOfTheTreeAreAsTheDomSavesThem) {
  // -0.0f equals 0.0f but carries a sign, so both are listed.
  constexpr float kFloats[] = {0.0f,
                               -0.0f,
                               0.5f,
                               1e-5f,
                               123456789.0f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::infinity()};
  const auto [written, built] = SavedBothWays([&](DocumentWriter& d) {
    d.StartElement("Title");
    d.SetAttributeBool("True", 1);
    // A nonzero value other than 1 must also come out the same both ways.
    d.SetAttributeBool("Other", 77);
    d.SetAttributeBool("False", 0);
    d.StartElement("Empty");
    d.EndElement();
    d.StartElement("Numbers");
    d.SetAttributeInt32("I32Min", std::numeric_limits<std::int32_t>::min());
    d.SetAttributeInt32("I32Max", std::numeric_limits<std::int32_t>::max());
    d.SetAttributeUInt32("U32Max", std::numeric_limits<std::uint32_t>::max());
    d.SetAttributeInt64("I64Min", std::numeric_limits<std::int64_t>::min());
    d.SetAttributeInt64("I64Max", std::numeric_limits<std::int64_t>::max());
    for (std::size_t i = 0; i < std::size(kFloats); ++i) {
      // Builds the names F0 to F8. One digit is enough for at most ten values; an eleventh would
      // produce a colon in the name.
      const char name[] = {'F', static_cast<char>('0' + i), '\0'};
      d.SetAttributeFloat(name, kFloats[i]);
    }
    d.EndElement();
    // One Leaf sits in Inner and the next, after Inner is closed, directly in Nested, so closing
    // has to return to the right parent each time.
    d.StartElement("Nested");
    d.StartElement("Inner");
    d.StartElement("Leaf");
    d.SetAttributeInt32("Id", 1);
    d.EndElement();
    d.EndElement();
    d.StartElement("Leaf");
    d.EndElement();
    d.EndElement();
    // Closes Title; this is the only result of the build that the checks see.
    return d.EndElement();
  });
  EXPECT_EQ(written, built);
}

}  // namespace
}  // namespace orvel::xml
