// A load of a UTF-16 file converts it to UTF-8 itself before pugixml parses
// it, and a save converts pugixml's UTF-8 output to UTF-16 itself. The tree must be the one pugixml builds from the
// UTF-16 bytes with its own conversion: for every UTF-16 seed of the load fuzzer, and for paired surrogates,
// odd lengths and each side of the ASCII fast paths. A lone surrogate, which pugixml drops, refuses the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "text/utf8.h"
#include "xml/pugi/utf16_input.h"
#include "xml/xml_document_helper.h"

namespace orvel {
namespace {

constexpr unsigned int kLoadOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment;

// How pugixml parsed `bytes` in `encoding`: its status and the tree saved as UTF-8.
std::string ParsedTree(std::string bytes, pugi::xml_encoding encoding) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), kLoadOptions, encoding);
  std::ostringstream tree;
  tree << parsed.status << ':';
  document.save(tree, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return tree.str();
}

// Whether UTF-16 little-endian bytes hold a surrogate that is not half of a pair.
bool HoldsLoneSurrogate(const std::string& utf16) {
  const auto unit = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(utf16[2 * i + 1])) >> 2;
  };
  const std::size_t units = utf16.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    if (unit(i) == 0xD8 >> 2 && i + 1 < units && unit(i + 1) == 0xDC >> 2) {
      ++i;
    } else if (unit(i) == 0xD8 >> 2 || unit(i) == 0xDC >> 2) {
      return true;
    }
  }
  return false;
}

void ExpectTheSameTree(const std::string& utf16) {
  std::string utf8(3 * (utf16.size() / 2), '\0');
  const char* end = Utf16LeBytesToUtf8(reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size() / 2,
                                       utf8.data(), utf8.data() + utf8.size());
  if (HoldsLoneSurrogate(utf16)) {
    EXPECT_EQ(end, nullptr);
    return;
  }
  ASSERT_NE(end, nullptr);
  utf8.resize(static_cast<std::size_t>(end - utf8.data()));
  EXPECT_EQ(ParsedTree(utf8, pugi::encoding_auto), ParsedTree(utf16, pugi::encoding_auto));
}

std::string LittleEndian(const std::u16string& units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(Utf16Decoding, GivesPugixmlsTreeForEveryUtf16SeedOfTheFuzzer) {
  int seeds = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ORVEL_FUZZ_DIR) / folder)) {
      const std::string bytes = testing::ReadBytes(entry.path());
      if (bytes.size() < 4 || bytes.compare(0, 2, "\xFF\xFE") != 0) continue;
      SCOPED_TRACE(entry.path().string());
      ExpectTheSameTree(bytes);
      ++seeds;
    }
  }
  EXPECT_GE(seeds, 10);
}

TEST(Utf16Decoding, GivesPugixmlsTextForSurrogatesOddLengthsAndEveryRunLength) {
  const std::u16string texts[] = {
      u"",
      u"plain",
      u"\u00E9\u07FF\u0800\uFFFF\uE000\u007F\u0080",
      std::u16string{0xD83D, 0xDE00, 'x', 0xDBFF, 0xDFFF},  // pairs, U+10FFFF last
      std::u16string{'a', 0xD800, 'b'},                     // a lone high surrogate
      std::u16string{'a', 0xDC00, 'b'},                     // a lone low one
      std::u16string{0xD800, 0xD800, 0xDC00},               // a high one before a pair
      std::u16string{'a', 0x0000, 'b'},
  };
  for (const std::u16string& text : texts) {
    for (std::size_t run = 0; run <= 33; ++run) {  // ASCII before the text: either side of each 8 and 16 units
      const std::u16string document = u"\uFEFF<r a=\"" + std::u16string(run, u'x') + text + u"\">" + text + u"</r>";
      SCOPED_TRACE(Utf16ToUtf8(text) + " after " + std::to_string(run));
      ExpectTheSameTree(LittleEndian(document));
    }
  }
  // Cut anywhere, a pair too, and to an odd length.
  const std::string whole = LittleEndian(u"\uFEFF<r a=\"\U0001F600\u00E9\"/>");
  for (std::size_t size = 4; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    ExpectTheSameTree(whole.substr(0, size));
  }
}

// A file of several megabytes is converted in parts on several threads, each
// measured first, or with threads off in pieces as it is read. Mostly
// surrogate pairs put the parts' and the pieces' boundaries among surrogates;
// every value must be pugixml's own, and one lone surrogate anywhere refuses
// the file.
TEST(Utf16Decoding, ALargeFileConvertedInPartsOrInPiecesGivesPugixmlsValues) {
  const std::u16string pieces[] = {u"\U0001F600", u"\U0001F602", u"\U0001F603", u"\U0001F601", u"\u00E9", u"\u4E2D"};
  std::u16string text = u"\uFEFF<r>";
  constexpr int kElements = 40000;
  for (int i = 0; i < kElements; ++i) {
    text += u"<e t=\"";
    for (int k = 0; k < 50; ++k) text += pieces[(i * 7 + k * k) % 6];
    text += u"\"/>";
  }
  text += u"</r>";
  ASSERT_GT(text.size(), std::size_t{2} << 20);  // two parts and more, where there are processors for them
  testing::TempDir dir;
  const auto path = dir / "large.xml";
  const std::string bytes = LittleEndian(text);
  testing::WriteBytes(path, bytes);

  pugi::xml_document reference;
  ASSERT_TRUE(reference.load_buffer(bytes.data(), bytes.size(), kLoadOptions, pugi::encoding_auto));
  for (const char* threads : {"", "1"}) {
    SCOPED_TRACE(std::string("ORVEL_THREADS=") + threads);
    const testing::ScopedEnvironment setting("ORVEL_THREADS", threads);
    xml::XmlDocumentHelper document;
    ASSERT_EQ(document.LoadFileW(testing::Wide(path).c_str()), S_OK);
    xml::DomNodeListPtr elements = document.FindChildren(document.FindRoot("r").get(), "e");
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->Length(), kElements);
    WideString value;
    int i = 0;
    for (const pugi::xml_node expected : reference.child("r").children("e")) {
      const xml::DomNodePtr element = elements->NextNode();
      ASSERT_NE(element, nullptr);
      ASSERT_EQ(document.SelectElement(element.get()), S_OK);
      ASSERT_EQ(document.GetAttributeTextW("t", value), S_OK);
      ASSERT_EQ(value, Utf8ToUtf16(expected.attribute("t").value())) << "element " << i;
      ++i;
    }
    for (const std::size_t at : {text.find(u"<e"), text.find(u"<e", text.size() / 2), text.rfind(u"</r>")}) {
      for (const char16_t lone : {u'\xD800', u'\xDC00'}) {
        SCOPED_TRACE(at);
        std::u16string with_lone = text;
        with_lone.insert(at, 1, lone);
        const auto lone_path = dir / "lone.xml";
        testing::WriteBytes(lone_path, LittleEndian(with_lone));
        EXPECT_EQ(document.LoadFileW(testing::Wide(lone_path).c_str()), S_FALSE);
        EXPECT_EQ(document.FindRoot("r"), nullptr);
      }
    }
  }
}

// A save has pugixml write UTF-8 and converts it to UTF-16 itself, piece by
// piece. The file must be the one pugixml writes in UTF-16 from the same tree:
// several megabytes of text with no ASCII at all put multi-byte sequences at
// every boundary between pieces.
// The room of a file read in pieces is backed ahead only where the text
// will fill it: as many bytes as units at most, whatever the characters.
std::size_t prefaulted = 0;
TEST(Utf16Decoding, APieceReadBacksAheadNoMoreThanTheTextFills) {
  testing::TempDir dir;
  const auto path = dir / "text.xml";
  platform::FileSystemCalls& calls = platform::FileSystem();
  calls.prefault_pages = [](char*, std::size_t size) noexcept { prefaulted = size; };
  for (const std::u16string& text :
       {std::u16string(u"\xFEFF<a/>"), u"\xFEFF" + std::u16string(70000, u'a'),
        u"\xFEFF" + std::u16string(70000, u'\x4E2D'), std::u16string(u"\xFEFF\xD83D\xDE00")}) {
    SCOPED_TRACE(text.size());
    testing::WriteBytes(path, LittleEndian(text));
    prefaulted = SIZE_MAX;
    platform::FileBytes utf8;
    ASSERT_EQ(xml::pugi_dom::ReadAsUtf8InPieces(testing::Wide(path), &utf8), xml::pugi_dom::PieceRead::kConverted);
    EXPECT_LE(prefaulted, utf8.size);
    EXPECT_GE(prefaulted, text.size() - 1);
  }
  calls = platform::SystemFileSystemCalls();
}

TEST(Utf16Encoding, GivesPugixmlsOwnUtf16Output) {
  testing::TempDir dir;
  const auto path = dir / "saved.xml";
  {
    xml::XmlDocumentHelper document;
    xml::DomNodePtr root = document.CreateRootElement("r");
    const std::u16string texts[] = {u"\u4E2D\u6587", u"\U0001F600", u"\u00E9\u00E8", u"\u4E2D\U0001F600\u00E9"};
    for (int i = 0; i < 100000; ++i) {
      xml::DomNodePtr element = document.CreateChildElement(root.get(), "e");
      ASSERT_EQ(document.SelectElement(element.get()), S_OK);
      std::u16string text;
      for (int k = 0; k < 1 + i % 13; ++k) text += texts[(i + k) % 4];
      ASSERT_EQ(document.SetAttributeTextW("t", text.c_str()), S_OK);
    }
    ASSERT_EQ(document.SaveFileW(testing::Wide(path).c_str()), S_OK);
  }
  const std::string saved = testing::ReadBytes(path);
  ASSERT_GT(saved.size(), std::size_t{4} << 20);
  pugi::xml_document reference;
  const unsigned int keep_everything =
      (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata | pugi::parse_declaration;
  ASSERT_TRUE(reference.load_buffer(saved.data(), saved.size(), keep_everything, pugi::encoding_auto));
  std::ostringstream rewritten;
  reference.save(rewritten, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_write_bom,
                 pugi::encoding_utf16_le);
  EXPECT_TRUE(rewritten.str() == saved);
}

}  // namespace
}  // namespace orvel
