#include "xml/xml_document_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/narrow_text.h"
#include "text/line_feeds.h"
#include "xml/xml_helper_fixture.h"

namespace orvel::xml {
namespace {

TEST_F(XmlHelper, NewDocumentHoldsOnlyTheDeclarationAndNothingIsCurrent) {
  EXPECT_EQ(document_.creation_result(), S_OK);
  EXPECT_EQ(document_.FindRoot("xml"), nullptr);
  EXPECT_EQ(document_.SetAttributeTextA("a", "b"), E_FAIL);
  // Saving comes before the skip, so the S_OK check inside SavedText counts under Wine too; only
  // the comparison of the text is left out.
  const std::string saved = SavedText();
  ORVEL_SKIP_ON_WINE(testing::kWineSavesUtf8);
  EXPECT_EQ(saved, kDeclaration);
}

TEST_F(XmlHelper, ChildElementsArePrecededByLineBreaksAndAttributesKeepTheirOrder) {
  DomNodePtr root = document_.CreateRootElement("R");
  ASSERT_NE(root, nullptr);
  DomNodePtr a = document_.CreateChildElement(root.get(), "A");
  EXPECT_EQ(document_.SetAttributeTextA("x", "1"), E_FAIL);  // a new element is not current
  // CreateChildElement returns the element without selecting it, so attributes can be set only
  // after this call.
  ASSERT_EQ(document_.SelectElement(a.get()), S_OK);
  EXPECT_EQ(document_.SetAttributeTextA("z", "1"), S_OK);
  EXPECT_EQ(document_.SetAttributeTextA("y", "2"), S_OK);
  EXPECT_EQ(document_.SetAttributeTextA("z", "3"), S_OK);  // replaces, keeps its place
  DomNodePtr b = document_.CreateChildElement(root.get(), "B");
  EXPECT_EQ(document_.SetAttributeTextA("x", "1"), E_FAIL);  // creation left nothing current
  document_.CreateChildElement(b.get(), "C");
  EXPECT_EQ(document_.CreateChildElement(nullptr, "D"), nullptr);
  ASSERT_EQ(document_.SelectElement(a.get()), S_OK);
  EXPECT_EQ(AttributeText("z"), "3");
  const std::string saved = SavedText();
  ORVEL_SKIP_ON_WINE(testing::kWineSavesUtf8 + std::string("; ") + testing::kWineMovesReplacedAttribute);
  // The break stands before each child and none follows the last one, hence "<C/></B></R>" with
  // nothing between. Attribute z was set first and replaced later, so it still precedes y, with
  // the value 3.
  EXPECT_EQ(saved, std::string(kDeclaration) + "<R>\r\n<A z=\"3\" y=\"2\"/>\r\n<B>\r\n<C/></B></R>");
}

// An entry list written at once comes out as elements made one by one would,
// each after a line break, every field with its text form; lists written in
// turn follow each other under their parent.
TEST_F(XmlHelper, EntriesWrittenAtOnceAreTheElementsMadeOneByOne) {
  const WideString texts[] = {ORVEL_WIDE("plain"), ORVEL_WIDE("<&\"\r\n>"), WideString{'a', 0x01, 'b', 0xFFFE, 'c'},
                              WideString{'p', 0xD83D, 0xDE00, 0xD800, 'r'}, WideString()};
  SubtitleList entries;
  for (std::int32_t i = 0; i < 5; ++i) {
    entries.Append(i == 3 ? INT32_MIN : -i, texts[i], i == 2 ? INT64_MAX : 10 * i, -i, 0.1f * static_cast<float>(i),
                   i == 4 ? 1e-7f : 123.4567f);
  }
  static constexpr EntryField kFields[] = {{"Text", &SubtitleEntry::text},
                                           {"N", &SubtitleEntry::id},
                                           {"Start", &SubtitleEntry::start_time},
                                           {"X", &SubtitleEntry::position_x}};
  static constexpr EntryField kOtherFields[] = {{"Y", &SubtitleEntry::position_y}, {"End", &SubtitleEntry::end_time}};
  const EntryForm form{"Child", kFields};
  const EntryForm other_form{"Other", kOtherFields};
  DomNodePtr root = document_.CreateRootElement("R");
  document_.CreateChildElement(root.get(), "Before");
  EXPECT_EQ(document_.WriteEntries(root.get(), form, entries), S_OK);
  EXPECT_EQ(document_.WriteEntries(root.get(), other_form, entries), S_OK);
  document_.CreateChildElement(root.get(), "After");
  EXPECT_EQ(document_.WriteEntries(nullptr, form, entries), E_FAIL);
  const std::string written = SavedText();

  ASSERT_EQ(document_.Reset(), S_OK);
  root = document_.CreateRootElement("R");
  document_.CreateChildElement(root.get(), "Before");
  for (const SubtitleEntry& e : entries) {
    DomNodePtr element = document_.CreateChildElement(root.get(), "Child");
    ASSERT_EQ(document_.SelectElement(element.get()), S_OK);
    document_.SetAttributeTextW("Text", e.text.c_str());
    document_.SetAttributeInt32("N", e.id);
    document_.SetAttributeInt64("Start", e.start_time);
    document_.SetAttributeFloat("X", e.position_x);
  }
  for (const SubtitleEntry& e : entries) {
    DomNodePtr element = document_.CreateChildElement(root.get(), "Other");
    ASSERT_EQ(document_.SelectElement(element.get()), S_OK);
    document_.SetAttributeFloat("Y", e.position_y);
    document_.SetAttributeInt64("End", e.end_time);
  }
  document_.CreateChildElement(root.get(), "After");
  EXPECT_EQ(written, SavedText());
  ORVEL_SKIP_ON_WINE(testing::kWineSavesUtf8);
  EXPECT_NE(written.find("<Child Text=\"&lt;&amp;&quot;&#13;&#10;>\" N=\"-1\" Start=\"10\" X=\"0.1\"/>"),
            std::string::npos)
      << written;
}

TEST_F(XmlHelper, SelectingNothingFailsAndKeepsTheCurrentElement) {
  DomNodePtr root = CurrentRoot();
  // Null is not a way to deselect: the call fails and the root stays current, which the "kept"
  // attribute set next proves. ClearSelection is the call that drops it.
  EXPECT_EQ(document_.SelectElement(nullptr), E_FAIL);
  EXPECT_EQ(document_.SetAttributeTextA("kept", "yes"), S_OK);
  EXPECT_EQ(document_.ClearSelection(), S_OK);
  EXPECT_EQ(document_.SetAttributeTextA("lost", "no"), E_FAIL);
  ASSERT_EQ(document_.SelectElement(root.get()), S_OK);
  EXPECT_EQ(AttributeText("kept"), "yes");
  EXPECT_EQ(AttributeText("lost"), "(missing)");
}

TEST_F(XmlHelper, ADocumentTakesOneRootElement) {
  DomNodePtr first = document_.CreateRootElement("First");
  ASSERT_NE(first, nullptr);
  DomNodePtr second = document_.CreateRootElement("Second");
  // The first root must survive the refused second one; this holds on Wine as well and so stands
  // before the skip.
  EXPECT_NE(document_.FindRoot("First"), nullptr);
  ORVEL_SKIP_ON_WINE(testing::kWineAcceptsSecondRoot);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(document_.FindRoot("Second"), nullptr);
}

TEST_F(XmlHelper, QueriesMatchChildElementsByExactNameInDocumentOrder) {
  ASSERT_EQ(LoadText("<Title><Font n='1'/><x/><Font n='2'/><font n='3'/><?Font pi?></Title>"), S_OK);
  DomNodePtr title = document_.FindRoot("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(document_.FindRoot("title"), nullptr);
  EXPECT_EQ(document_.FindChild(title.get(), "FONT"), nullptr);
  EXPECT_EQ(document_.FindChild(nullptr, "Font"), nullptr);

  DomNodePtr first = document_.FindChild(title.get(), "Font");
  ASSERT_EQ(document_.SelectElement(first.get()), S_OK);
  std::int32_t n = 0;
  EXPECT_EQ(document_.GetAttributeInt32("n", &n), S_OK);
  EXPECT_EQ(n, 1);

  DomNodeListPtr fonts = document_.FindChildren(title.get(), "Font");
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->Length(), 2);
  for (std::int32_t expected : {1, 2}) {
    DomNodePtr font = fonts->NextNode();
    ASSERT_EQ(document_.SelectElement(font.get()), S_OK);
    document_.GetAttributeInt32("n", &n);
    EXPECT_EQ(n, expected);
  }
  EXPECT_EQ(fonts->NextNode(), nullptr);
  // Read as an entry list, the same elements.
  static constexpr EntryField kN[] = {{"n", &SubtitleEntry::id}};
  SubtitleList read;
  ASSERT_EQ(document_.ReadEntries(title.get(), EntryForm{"Font", kN}, read), S_OK);
  ASSERT_EQ(read.count(), 2);
  EXPECT_EQ(read.at(0).id, 1);
  EXPECT_EQ(read.at(1).id, 2);
  EXPECT_EQ(document_.ReadEntries(nullptr, EntryForm{"Font", kN}, read), E_FAIL);
  EXPECT_EQ(read.count(), 2);
  DomNodeListPtr none = document_.FindChildren(title.get(), "Missing");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Length(), 0);
  EXPECT_EQ(none->NextNode(), nullptr);
}

TEST_F(XmlHelper, FilesThatCannotBeReadOrParsedGiveSFalseAndAnEmptyDocument) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"not XML", "hello"},
      {"empty", ""},
      {"unclosed", "<Title><Font></Title>"},
      {"two roots", "<Title/><Title/>"},
      {"text outside the root", "<Title/>stray"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good document is loaded before each bad one, so that a missing "Title" afterwards shows
    // that the failed load emptied the document and did not keep the old one.
    ASSERT_EQ(LoadText("<Title/>"), S_OK);
    // S_FALSE is not negative, so a test for failure by sign would take it for success; callers
    // have to compare with S_OK.
    EXPECT_EQ(LoadText(c.text), S_FALSE);
    EXPECT_EQ(document_.FindRoot("Title"), nullptr);
  }
  EXPECT_EQ(document_.LoadFileW(Wide(dir_ / "missing.xml").c_str()), S_FALSE);
  EXPECT_EQ(document_.LoadFileW(Wide(dir_.path()).c_str()), S_FALSE);  // a directory
  // A null path is a caller's error and gets a negative code, unlike a file that is missing or
  // malformed.
  EXPECT_EQ(document_.LoadFileW(nullptr), E_INVALIDARG);
}

TEST_F(XmlHelper, ALoadReplacesTheWholeDocument) {
  // The first load has to remove a root built in memory, the second one a root that came from a
  // file.
  DomNodePtr built = document_.CreateRootElement("Built");
  ASSERT_EQ(LoadText("<First/>"), S_OK);
  EXPECT_EQ(document_.FindRoot("Built"), nullptr);
  ASSERT_EQ(LoadText("<Second/>"), S_OK);
  EXPECT_EQ(document_.FindRoot("First"), nullptr);
  EXPECT_NE(document_.FindRoot("Second"), nullptr);
}

TEST_F(XmlHelper, NarrowAndWidePathsNameTheSameFile) {
  // The name holds a letter outside ASCII, so a narrow path converted in the wrong encoding would
  // name another file.
  const auto path = dir_.path() / std::u16string(u"caf\u00E9.xml");
  WriteBytes(path, "<Narrow/>");
  EXPECT_EQ(document_.LoadFileA(platform::WideToNarrow(Wide(path)).c_str()), S_OK);
  EXPECT_NE(document_.FindRoot("Narrow"), nullptr);
  // The content changes between the loads, so the wide load cannot pass on the document left by
  // the narrow one.
  WriteBytes(path, "<Wide/>");
  EXPECT_EQ(document_.LoadFileW(Wide(path).c_str()), S_OK);
  EXPECT_NE(document_.FindRoot("Wide"), nullptr);
}

TEST_F(XmlHelper, OnlyTheNamedFileIsRead) {
  const auto secret = dir_ / "secret.txt";
  WriteBytes(secret, "SECRET");
  const std::string url = "file://" + secret.string();
  // An external entity in an attribute value is not well-formed; a DOM may
  // refuse the document or leave the reference unexpanded, never read the file.
  const HRESULT loaded = LoadText("<!DOCTYPE Title [<!ENTITY x SYSTEM '" + url +
                                  "'>"
                                  "<!ENTITY y 'inner'>]><Title a='&x;' b='&y;' c='&amp;&#65;'/>");
  // Any result that is not negative is accepted: S_FALSE when the DOM refuses the document, S_OK
  // when it parses it. With S_FALSE there is no element to inspect and the test ends.
  ASSERT_GE(loaded, 0);
  if (loaded == S_FALSE) return;
  DomNodePtr title = document_.FindRoot("Title");
  ASSERT_EQ(document_.SelectElement(title.get()), S_OK);
  for (const char* name : {"a", "b"}) {
    WideChar value[64];
    std::int32_t length = 64;
    // The result is not checked, since the DOM may hold any value or none here. A reader given
    // room empties the buffer when the attribute is missing, so the search below still meets a
    // terminated string.
    document_.GetAttributeTextW(name, value, &length);
    EXPECT_EQ(Utf16ToUtf8(value).find("SECRET"), std::string::npos);
  }
  WideChar value[8];
  std::int32_t length = 8;
  EXPECT_EQ(document_.GetAttributeTextW("c", value, &length), S_OK);
  // The predefined entity gives "&" and the character reference 65 gives "A"; these are still
  // expanded in a document that declares its own entities.
  EXPECT_EQ(WideString(value), ORVEL_WIDE("&A"));
}

TEST_F(XmlHelper, LineBreaksInAttributeValuesSurviveASaveAndALoad) {
  DomNodePtr root = CurrentRoot();
  EXPECT_EQ(document_.SetAttributeTextW("s", ORVEL_WIDE("one\ntwo\r\nthree\tend")), S_OK);
  const std::string text = SavedText();
  // An XML parser turns raw line breaks in an attribute value into spaces, so they must be written
  // as character references: LF as &#10; and CR LF as &#13;&#10;.
  EXPECT_NE(text.find("one&#10;two&#13;&#10;three"), std::string::npos) << text;
  // This reloads the file that SavedText has just written, so the call above must come first. The
  // tab is checked by this round trip alone.
  ASSERT_EQ(document_.LoadFileW(Wide(dir_ / "saved.xml").c_str()), S_OK);
  DomNodePtr loaded = document_.FindRoot("R");
  ASSERT_EQ(document_.SelectElement(loaded.get()), S_OK);
  WideChar value[64];
  std::int32_t length = 64;
  EXPECT_EQ(document_.GetAttributeTextW("s", value, &length), S_OK);
  EXPECT_EQ(WideString(value), ORVEL_WIDE("one\ntwo\r\nthree\tend"));
}

TEST_F(XmlHelper, TextReadersReportTheSizeNeededAndCopyOnlyWhatFits) {
  DomNodePtr root = CurrentRoot();
  document_.SetAttributeTextW("v", ORVEL_WIDE("Hello"));
  struct Case {
    const char* name;
    // False passes a null destination, which asks for the size and copies nothing.
    bool destination;
    std::int32_t capacity;
    HRESULT result;
    std::int32_t length;
    const char* text;  // what the destination holds afterwards
  };
  // Lengths count the terminator: "Hello" needs 6. With room for 5 the text is refused and the
  // buffer emptied rather than cut short; with room for 0 not even a terminator may be written, so
  // the buffer stays as it was. A missing attribute reports length 0 by the same rule for the
  // buffer.
  const Case cases[] = {
      {"v", false, 0, S_OK, 6, "untouched"},
      {"v", true, 5, E_INVALIDARG, 6, ""},
      {"v", true, 6, S_OK, 6, "Hello"},
      {"v", true, 0, E_INVALIDARG, 6, "untouched"},
      {"missing", true, 0, E_FAIL, 0, "untouched"},
      {"missing", true, 8, E_FAIL, 0, ""},
      {"missing", false, 8, E_FAIL, 0, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    WideChar wide[16];
    char narrow[16];
    // Both buffers are filled with "u" beforehand, so that a write where none is allowed can be
    // seen.
    for (WideChar& unit : wide) unit = 'u';
    std::memset(narrow, 'u', sizeof narrow);
    std::int32_t wide_length = c.capacity, narrow_length = c.capacity;
    // The wide and narrow readers must agree on every row; the text is ASCII, so its units and
    // bytes count the same.
    EXPECT_EQ(document_.GetAttributeTextW(c.name, c.destination ? wide : nullptr, &wide_length), c.result);
    EXPECT_EQ(document_.GetAttributeTextA(c.name, c.destination ? narrow : nullptr, &narrow_length), c.result);
    EXPECT_EQ(wide_length, c.length);
    EXPECT_EQ(narrow_length, c.length);
    if (std::string(c.text) == "untouched") {
      EXPECT_EQ(wide[0], 'u');
      EXPECT_EQ(narrow[0], 'u');
    } else {
      EXPECT_EQ(Utf16ToUtf8(wide), c.text);
      EXPECT_STREQ(narrow, c.text);
    }
  }
  EXPECT_EQ(document_.GetAttributeTextW("v", nullptr, nullptr), E_INVALIDARG);
  document_.ClearSelection();
  std::int32_t length = 99;
  EXPECT_EQ(document_.GetAttributeTextW("v", nullptr, &length), E_FAIL);
  EXPECT_EQ(length, 99);  // without a current element nothing is written
}

TEST_F(XmlHelper, TypedReadersGiveZeroOnFailure) {
  DomNodePtr root = CurrentRoot();
  // An empty value is a success with the value zero, while a missing one is a failure with the
  // value zero; only the result tells them apart.
  document_.SetAttributeTextA("empty", "");
  document_.SetAttributeTextA("long", std::string(300, '7').c_str());
  // 259 zeros with a terminator make 260 characters and are still converted, while the 300 digits
  // above are refused. The zeros keep the expected number 0 in both cases.
  document_.SetAttributeTextA("fits", std::string(259, '0').c_str());
  struct Case {
    const char* name;
    HRESULT result;
  };
  for (const Case& c : {Case{"missing", E_FAIL}, {"empty", S_OK}, {"long", E_INVALIDARG}, {"fits", S_OK}}) {
    SCOPED_TRACE(c.name);
    // The targets start at 9, so a reader that returned without writing would fail the checks for
    // zero.
    std::uint8_t flag = 9;
    std::int32_t number = 9;
    float real = 9;
    std::int64_t wide_number = 9;
    EXPECT_EQ(document_.GetAttributeBool(c.name, &flag), c.result);
    EXPECT_EQ(document_.GetAttributeInt32(c.name, &number), c.result);
    EXPECT_EQ(document_.GetAttributeFloat(c.name, &real), c.result);
    EXPECT_EQ(document_.GetAttributeInt64(c.name, &wide_number), c.result);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(real, 0.0f);
    EXPECT_EQ(wide_number, 0);
  }
  document_.ClearSelection();
  std::int32_t number = 9;
  EXPECT_EQ(document_.GetAttributeInt32("empty", &number), E_FAIL);
  // Without a current element a number reader still writes zero, whereas the text reader leaves
  // the caller's length alone.
  EXPECT_EQ(number, 0);
}

// An entry list's fields read as the typed readers read each attribute,
// whatever the element holds: the order, missing or repeated names, values a
// number reader must convert or refuse, many attributes.
TEST_F(XmlHelper, EntriesReadAtOnceGiveWhatEachReaderGives) {
  const std::string long_number(300, '7');
  std::string long_text;  // beyond the room the reads keep
  for (int i = 0; i < 20000; ++i) long_text += "\xC3\xA9&#10;";
  std::string many;  // more attributes than one pass holds, the fields last
  for (int i = 0; i < 20; ++i) many += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const std::string elements[] = {
      "<R i='7' j='-5' f='0.25' t='two&#10;lines'/>",
      "<R t='first' f='1e3' j='99999999999' i='#7fffffff'/>",  // another order
      "<R other='x' i='1' more='y' t=''/>",                    // names not asked for; f and j missing
      "<R i='1' i='2' t='a' t='b'/>",  // repeated names: the first counts (a strict DOM refuses the file)
      "<R i='\xEF\xBC\x91' f='\xC3\xA9' j='" + long_number + "'/>",  // not ASCII; too long for a number
      "<R/>",
      "<R I='3' ii='4' t2='no'/>",  // names that are near but not equal
      "<R t='" + long_text + "'/>",
      "<R" + many + " f='2.5' t='last' i='-3' j='12'/>",
      "<R i='1' j='2'>text<R i='9'/></R>",  // only the list's own children are entries
  };
  static constexpr EntryField kFields[] = {
      {"i", &SubtitleEntry::id},
      {"j", &SubtitleEntry::start_time},
      {"f", &SubtitleEntry::position_x},
      {"t", &SubtitleEntry::text, LineFeeds::kAsCrLf},
  };
  const EntryForm form{"R", kFields};
  for (const std::string& element : elements) {
    SCOPED_TRACE(element);
    if (LoadText("<L>" + element + element + "</L>") != S_OK) continue;
    DomNodePtr list = document_.FindRoot("L");
    SubtitleList read;
    read.Append(5, WideString(ORVEL_WIDE("earlier")), 1, 2, 3, 4);
    ASSERT_EQ(document_.ReadEntries(list.get(), form, read), S_OK);
    ASSERT_EQ(read.count(), 2);
    DomNodeListPtr children = document_.FindChildren(list.get(), "R");
    for (const SubtitleEntry& entry : read) {
      DomNodePtr child = children->NextNode();
      ASSERT_EQ(document_.SelectElement(child.get()), S_OK);
      std::int32_t i = 8;
      std::int64_t j = 8;
      float f = 8;
      WideString t = ORVEL_WIDE("older");
      document_.GetAttributeInt32("i", &i);
      document_.GetAttributeInt64("j", &j);
      document_.GetAttributeFloat("f", &f);
      document_.GetAttributeTextW("t", t);
      EXPECT_EQ(entry.id, i);
      EXPECT_EQ(entry.start_time, j);
      EXPECT_EQ(entry.position_x, f);
      EXPECT_EQ(entry.text, WithCarriageReturns(t));
      EXPECT_EQ(entry.end_time, 0);  // not a field of the form
    }
  }
  // An attribute made with an empty name, among the fields; and a list with no entries.
  ASSERT_EQ(LoadText("<L/>"), S_OK);
  DomNodePtr list = document_.FindRoot("L");
  DomNodePtr element = document_.CreateChildElement(list.get(), "R");
  ASSERT_EQ(document_.SelectElement(element.get()), S_OK);
  document_.SetAttributeInt32("i", 4);
  document_.SetAttributeTextA(nullptr, "nameless");
  document_.SetAttributeInt64("j", 5);
  SubtitleList read;
  ASSERT_EQ(document_.ReadEntries(list.get(), form, read), S_OK);
  ASSERT_EQ(read.count(), 1);
  EXPECT_EQ(read.at(0).id, 4);
  EXPECT_EQ(read.at(0).start_time, 5);
  ASSERT_EQ(document_.ReadEntries(element.get(), form, read), S_OK);
  EXPECT_EQ(read.count(), 0);
}

TEST_F(XmlHelper, TypedValuesRoundTripThroughTheirTexts) {
  DomNodePtr root = CurrentRoot();
  // Any nonzero value is written as "true", not just 1.
  document_.SetAttributeBool("b", 128);
  document_.SetAttributeUInt32("u", 0xFF000000u);
  document_.SetAttributeInt32("i", -1);
  document_.SetAttributeInt64("l", INT64_MIN);
  document_.SetAttributeFloat("f", 123.4567f);
  EXPECT_EQ(AttributeText("b"), "true");
  EXPECT_EQ(AttributeText("u"), "4278190080");
  EXPECT_EQ(AttributeText("i"), "-1");
  EXPECT_EQ(AttributeText("l"), "-9223372036854775808");
  // Floats are written with six significant digits, so 123.4567 becomes 123.457 and the value read
  // back below is that of the text, not the original.
  EXPECT_EQ(AttributeText("f"), "123.457");
  std::uint32_t u = 0;
  std::int64_t l = 0;
  float f = 0;
  EXPECT_EQ(document_.GetAttributeUInt32("u", &u), S_OK);
  EXPECT_EQ(u, 0xFF000000u);
  EXPECT_EQ(document_.GetAttributeInt64("l", &l), S_OK);
  // The lowest value has no positive counterpart in 64 bits, so a conversion that negates at the
  // end would lose it.
  EXPECT_EQ(l, INT64_MIN);
  EXPECT_EQ(document_.GetAttributeFloat("f", &f), S_OK);
  EXPECT_EQ(f, 123.457f);
}

TEST_F(XmlHelper, AFailedSaveLeavesTheEarlierFileAndNoTemporaryFile) {
  DomNodePtr root = CurrentRoot();
  document_.SetAttributeTextA("new", "1");
  const auto existing = dir_ / "existing.xml";
  WriteBytes(existing, "earlier document");
  std::filesystem::create_directory(dir_ / "folder");
  // The listing is taken after the folder is made, so any later difference comes from the failed
  // saves.
  const auto before = testing::FileNames(dir_.path());

  // Failed saves give negative codes, unlike failed loads, which give S_FALSE.
  EXPECT_LT(document_.SaveFileW(Wide(dir_ / "folder").c_str()), 0);  // a directory
  EXPECT_LT(document_.SaveFileW(Wide(dir_ / "missing" / "x.xml").c_str()), 0);
  EXPECT_LT(document_.SaveFileW(nullptr), 0);
  EXPECT_LT(document_.SaveFileA(nullptr), 0);
  EXPECT_EQ(ReadBytes(existing), "earlier document");
  EXPECT_EQ(testing::FileNames(dir_.path()), before);
  // A temporary file could also have been left inside the folder named as target, which the
  // listing of the outer directory would not show.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));
}

}  // namespace
}  // namespace orvel::xml
