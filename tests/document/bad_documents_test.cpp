// Documents from outside that are broken, hostile or extreme. Each loads into
// a host that already holds one entry, with the outcome the README documents;
// none crashes, hangs or reads anything but the named file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/call_log.h"
#include "support/hosts.h"
#include "support/test_platform.h"
#include "support/temp_dir.h"
#include "support/wine.h"
#include "orvel_title_engine.h"

namespace orvel::testing {
namespace {

// Feeds malformed, oversized and contradictory XML to a reading host and checks what the host
// holds afterwards. Load does the work for the tests: it writes the bytes to a file, loads a good
// document and then the bad one into the same new reader, and draws entry 0. The text and position
// are taken from the calls the engine recorded, since the draw is what hands them over. One entry
// reading "Hello" therefore means that the bad document changed nothing. Where the portable and
// the platform DOM may differ, the tests accept either a full read or no change.
const std::filesystem::path kData = ORVEL_TEST_DATA_DIR;

// Splits each unit by arithmetic, low byte first, so the result does not depend on the byte order
// of the machine: U+00E9 becomes E9 00. Surrogates pass through unchecked, which lets the tests
// build text that is not valid UTF-16.
std::string Utf16Le(const std::u16string& text, bool bom = true) {
  std::string bytes = bom ? "\xFF\xFE" : "";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// `prolog` lands before the root element, the place for an XML declaration or a DOCTYPE.
// `subtitles` is pasted in without escaping, so callers can pass markup, references or raw bytes.
std::string Document(const std::string& subtitles, const std::string& prolog = "") {
  return prolog +
         "<Title><SubtitleAttributes><Paragraph Alignment='6'/></SubtitleAttributes>"
         "<SubtitleList>" +
         subtitles + "</SubtitleList></Title>";
}

struct Outcome {
  HRESULT result = E_FAIL;    // of the load
  std::int32_t count = 0;     // entries afterwards; 1 means the earlier list stayed
  std::u16string first_text;  // text of the first entry afterwards
};

class BadDocuments : public ::testing::Test {
 protected:
  // Start, end and position are left in the fixture and not in the Outcome, so they describe the
  // latest call only. Read them before calling Load again.
  Outcome Load(const std::string& bytes) {
    const auto path = dir_ / "bad.xml";
    WriteBytes(path, bytes);
    ParserHost reader = NewParser();
    EXPECT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
    Outcome outcome;
    outcome.result = reader->LoadFromFileW(Wide(path).c_str());
    // S_OK and S_FALSE both pass, as neither is negative; E_FAIL would mean that a bad document
    // was reported as an error.
    EXPECT_GE(outcome.result, 0);
    reader->GetSubtitleCount(&outcome.count);
    // Drops what the two loads recorded, so that the loop below sees the calls of this one draw.
    TakeCalls();
    // One pixel is enough because this reader is never given a canvas size. Setting one here would
    // call for a buffer of that many pixels.
    std::uint32_t pixel = 0;
    EXPECT_EQ(reader->RenderSubtitle(0, &pixel, &start_, &end_), S_OK);
    for (const Call& call : TakeCalls()) {
      if (call.name == "SetTitleText") outcome.first_text.assign(call.text.begin(), call.text.end());
      if (call.name == "SetPositionInfo") position_ = call.As<TitlePositionInfo>();
    }
    return outcome;
  }

  // Documents that only the portable DOM reads; the platform DOM may refuse them.
  void ExpectReadByPortableDom(const Outcome& outcome, std::int32_t count, const std::u16string& text) {
    // The portable DOM must match exactly. Another DOM may instead leave the single "Hello" entry,
    // but a half-read document, say two entries where one was expected, still fails.
    if (UsesPortableDom() || outcome.count != 1 || outcome.first_text != u"Hello") {
      EXPECT_EQ(outcome.count, count);
      EXPECT_EQ(outcome.first_text, text);
    }
  }

  void ExpectUnchanged(const Outcome& outcome) {
    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(outcome.first_text, u"Hello");
  }

  TempDir dir_;
  std::int64_t start_ = 0, end_ = 0;
  TitlePositionInfo position_{};
};

TEST_F(BadDocuments, BrokenFilesLeaveTheHostAsItWas) {
  const std::u16string utf16 =
      u"<Title><SubtitleAttributes/><SubtitleList><Subtitle String='\U0001F600'/>"
      u"</SubtitleList></Title>";
  const std::string whole = Utf16Le(utf16);
  // The search cannot stop early at the equals sign of the attribute, which is 3D 00 in this
  // encoding. Cutting at pair + 2 keeps the high surrogate D83D without its partner; cutting at
  // pair + 1 keeps half of that unit.
  const size_t pair = whole.find("\x3D\xD8");  // the high surrogate, little-endian
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not XML", "Hello, world\n"},
      {"empty", ""},
      {"binary", std::string("\0\x01\x02\xFF\xFE\x00", 6)},
      {"UTF-16 cut inside a surrogate pair", whole.substr(0, pair + 2)},
      {"UTF-16 cut to an odd length", whole.substr(0, pair + 1)},
      {"UTF-16 byte order mark before UTF-8 text", "\xFF\xFE" + Document("<Subtitle/>")},
      {"UTF-8 byte order mark before UTF-16 text", "\xEF\xBB\xBF" + Utf16Le(utf16, false)},
      {"two roots", Document("<Subtitle/>") + "<Title/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Load(c.bytes);
    ExpectUnchanged(outcome);
    EXPECT_EQ(outcome.result, S_FALSE);  // nothing was read
  }
}

// The same letter U+00E9 arrives as C3 A9 in UTF-8, as E9 00 in UTF-16 and as the single byte E9
// in Latin-1. That last byte followed by a quote is not valid UTF-8, so the declared encoding has
// to be honoured.
TEST_F(BadDocuments, DocumentsInBothEncodingsAndADeclaredOne) {
  EXPECT_EQ(Load(Document("<Subtitle String='utf-8 \xC3\xA9'/>")).first_text, u"utf-8 \u00E9");
  EXPECT_EQ(Load(Utf16Le(u"<?xml version='1.0' encoding='UTF-16'?>" +
                         std::u16string(u"<Title><SubtitleAttributes/><SubtitleList>"
                                        u"<Subtitle String='utf-16 \u00E9 \U0001F600'/></SubtitleList></Title>")))
                .first_text,
            u"utf-16 \u00E9 \U0001F600");
  EXPECT_EQ(Load(Document("<Subtitle String='latin \xE9'/>", "<?xml version='1.0' encoding='ISO-8859-1'?>")).first_text,
            u"latin \u00E9");
}

// A reader that called itself for each level would need 100,000 nested calls here and could
// exhaust its stack. The nested elements follow the two entries inside the list and must not be
// counted as entries.
TEST_F(BadDocuments, DeepNestingIsReadWithoutRecursion) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  ExpectReadByPortableDom(Load(Document("<Subtitle String='x'/><Subtitle/>" + deep)), 2, u"x");
}

TEST_F(BadDocuments, AnAttributeOfTenMillionCharacters) {
  // Read whole by the portable DOM; Wine's parser stops at its text size limit.
  const std::string huge(10'000'000, 'x');
  const Outcome outcome = Load(Document("<Subtitle String='" + huge + "'/>"));
  // The expected count is 1 whether or not the document was read, so the text is what tells the
  // two outcomes apart.
  ExpectReadByPortableDom(outcome, 1, std::u16string(huge.begin(), huge.end()));
}

TEST_F(BadDocuments, AMillionSubtitles) {
  std::string subtitles;
  subtitles.reserve(20'000'000);
  for (int i = 0; i < 1'000'000; ++i) subtitles += "<Subtitle Id='" + std::to_string(i) + "'/>";
  EXPECT_EQ(Load(Document(subtitles)).count, 1'000'000);
}

TEST_F(BadDocuments, EntitiesAreNeverExpandedBeyondTheDocument) {
  const auto secret = dir_ / "secret.txt";
  WriteBytes(secret, "SECRET");
  std::string bomb = "<!DOCTYPE Title [<!ENTITY x SYSTEM 'file://" + secret.string() +
                     "'>"
                     "<!ENTITY lol0 'lol'>";
  for (int i = 1; i <= 9; ++i) {
    bomb += "<!ENTITY lol" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) bomb += "&lol" + std::to_string(i - 1) + ";";
    bomb += "'>";
  }
  bomb += "]>";
  // Both DOMs refuse a document type outright: nothing is expanded or fetched.
  for (const std::string& bytes :
       {Document("<Subtitle String='&lol9;'/>", bomb), Document("<Subtitle String='a'>&x;</Subtitle>", bomb)}) {
    const Outcome outcome = Load(bytes);
    EXPECT_EQ(outcome.result, S_FALSE);
    ExpectUnchanged(outcome);
  }
}

// Times and positions follow different rules: a time beyond 64 bits stops at the nearest limit,
// while a position that is infinite or not a number becomes 0.
TEST_F(BadDocuments, NumbersFarOutOfRangeAreClampedAndNoneIsInfinite) {
  const Outcome outcome =
      Load(Document("<Subtitle Id='1e99' StartTime='-99999999999999999999999' EndTime='99999999999999999999999'"
                    " PositionX='1e999' PositionY='-1e-999' String='n'/>"));
  EXPECT_EQ(outcome.count, 1);
  EXPECT_EQ(start_, INT64_MIN);
  EXPECT_EQ(end_, INT64_MAX);
  EXPECT_EQ(position_.x, 0.0f);
  EXPECT_EQ(position_.y, 0.0f);
  const Outcome named = Load(Document("<Subtitle PositionX='nan' PositionY='-inf' String='n'/>"));
  EXPECT_EQ(named.count, 1);
  EXPECT_EQ(position_.x, 0.0f);
  EXPECT_EQ(position_.y, 0.0f);
}

// A UTF-8 document of `entries` Subtitle elements, large enough from a few
// thousand on to be parsed in parts, with `odd` in the element at `at`.
std::string ManyEntries(int entries, int at, const std::string& odd, const std::string& prolog = "") {
  std::string subtitles;
  for (int i = 0; i < entries; ++i) {
    subtitles += "<Subtitle Id='" + std::to_string(i) + "' StartTime='0' EndTime='1000' PositionX='0.5'" +
                 (i == at ? odd : std::string()) + " String='entry number " + std::to_string(i) + "'/>\r\n";
  }
  return Document(subtitles, prolog);
}

// UTF-16 little-endian bytes, byte order mark included, in the other order.
std::string BigEndian(std::string bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(BadDocuments, NotWellFormedOnEitherBuild) {
  const auto with_unit = [](std::u16string text, char16_t unit) {
    text[text.find(u'?')] = unit;
    return text;
  };
  const std::u16string in_text =
      u"<Title><SubtitleAttributes/><SubtitleList><Subtitle String='p?q'/></SubtitleList></Title>";
  const std::u16string large = Widened(ManyEntries(40000, 20000, " Lone='?'"));
  std::string forty;  // more than are compared pair by pair
  for (int i = 0; i < 40; ++i) forty += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
  const struct {
    const char* what;
    std::string bytes;
    const char* wine_differs = nullptr;
  } cases[] = {
      {"an attribute twice on an entry", Document("<Subtitle String='a' Id='1' String='b'/>")},
      {"an attribute twice on a style element",
       "<Title><SubtitleAttributes><Font Italic='true' Name='x' Italic='false'/></SubtitleAttributes>"
       "<SubtitleList><Subtitle String='a'/></SubtitleList></Title>"},
      {"an attribute twice on an element nobody reads", Document("<Subtitle String='a'/><Other b='1' b='1'/>")},
      {"an attribute twice among forty", Document("<Subtitle String='a'" + forty + " a17='x'/>")},
      {"an attribute twice on the root", "<Title a='1' a='2'><SubtitleAttributes/><SubtitleList/></Title>"},
      {"an attribute twice in a large document", ManyEntries(40000, 30000, " Id='7'")},
      {"an attribute twice in a large UTF-16 document, read in parts",
       Utf16Le(Widened(ManyEntries(40000, 30000, " Id='7'")))},
      {"a raw lone low surrogate in UTF-16", Utf16Le(with_unit(in_text, 0xDC00))},
      {"a raw lone high surrogate in UTF-16", Utf16Le(with_unit(in_text, 0xD800))},
      {"a raw lone high surrogate as the last unit", Utf16Le(in_text + u"\xD800"), kWineEndsUtf16AtALoneSurrogate},
      {"a raw lone surrogate in a large UTF-16 file", Utf16Le(with_unit(large, 0xDC00))},
      {"a raw lone surrogate in big-endian UTF-16", BigEndian(Utf16Le(with_unit(in_text, 0xDC00)))},
      {"a raw lone surrogate in UTF-16 without a byte order mark", Utf16Le(with_unit(in_text, 0xDC00), false)},
      {"UTF-16 with a byte order mark declaring ISO-8859-1",
       Utf16Le(u"<?xml version='1.0' encoding='ISO-8859-1'?>" + Widened(Document("<Subtitle String='a'/>")))},
      {"UTF-16 with a byte order mark declaring Shift_JIS",
       Utf16Le(u"<?xml version='1.0' encoding='Shift_JIS'?>" + Widened(Document("<Subtitle String='a'/>")))},
      {"a large UTF-16 file declaring ISO-8859-1",
       Utf16Le(Widened(ManyEntries(40000, -1, "", "<?xml version='1.0' encoding='ISO-8859-1'?>")))},
      {"UTF-8 declaring UTF-16", Document("<Subtitle String='a'/>", "<?xml version='1.0' encoding='UTF-16'?>")},
      {"UTF-8 with a byte order mark declaring ISO-8859-1",
       "\xEF\xBB\xBF" + Document("<Subtitle String='a'/>", "<?xml version='1.0' encoding='ISO-8859-1'?>"),
       kWineLetsTheMarkOverrideTheDeclaration},
      {"a large UTF-8 file declaring UTF-16", ManyEntries(40000, -1, "", "<?xml version='1.0' encoding='UTF-16'?>")},
      {"a document type with an internal entity",
       Document("<Subtitle String='&e;'/>", "<!DOCTYPE Title [<!ENTITY e 'expanded'>]>")},
      {"a document type without declarations", Document("<Subtitle String='a'/>", "<!DOCTYPE Title>")},
      {"a document type in a large document",
       ManyEntries(40000, -1, "", "<?xml version='1.0'?><!DOCTYPE Title [<!ENTITY e 'expanded'>]>")},
      {"a document type in a large UTF-16 document",
       Utf16Le(Widened(ManyEntries(40000, -1, "", "<!DOCTYPE Title [<!ENTITY e 'expanded'>]>")))},
  };
  std::string differences;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Load(c.bytes);
    if (c.wine_differs != nullptr && RunningUnderWine()) {
      differences += std::string(differences.empty() ? "" : "; ") + c.wine_differs;
      continue;
    }
    EXPECT_EQ(outcome.result, S_FALSE);
    ExpectUnchanged(outcome);
  }
  // Forty attributes of distinct names are a document.
  EXPECT_EQ(Load(Document("<Subtitle String='a'" + forty + "/>")).first_text, u"a");
  if (!differences.empty()) ORVEL_SKIP_ON_WINE(differences);
}

TEST_F(BadDocuments, NumbersAndFlagsAreReadInAsciiOnly) {
  // Full-width digits and letters, and a minus sign that is not the hyphen,
  // end a number as any other character does; no code page turns them into
  // ASCII first.
  const Outcome outcome = Load(
      "<?xml version='1.0' encoding='UTF-8'?><Title><SubtitleAttributes>"
      "<Face Enable='\xEF\xBD\x94rue'/>"                          // U+FF54, a full-width t
      "<Border Enable='true' Color='\xEF\xBC\x91\xEF\xBC\x92'/>"  // U+FF11 U+FF12, a full-width 12
      "<Paragraph Alignment='6'/></SubtitleAttributes><SubtitleList>"
      "<Subtitle StartTime='\xEF\xBC\x91\xEF\xBC\x92' EndTime='3\xEF\xBC\x94' PositionX='\xE2\x88\x92\x31'"
      " PositionY='0.5\xEF\xBC\x95' String='n'/></SubtitleList></Title>");
  EXPECT_EQ(outcome.count, 1);
  EXPECT_EQ(start_, 0);
  EXPECT_EQ(end_, 3);
  EXPECT_EQ(position_.x, 0.0f);
  EXPECT_EQ(position_.y, 0.5f * static_cast<float>(kReferenceCanvasHeight));
  ParserHost reader = NewParser();
  WriteBytes(dir_ / "style.xml",
             "<Title><SubtitleAttributes><Face Enable='\xEF\xBD\x94rue' Color='5'/>"
             "<Border Enable='TRUE' Color='\xEF\xBC\x91\xEF\xBC\x92'/><Shadow Enable='tru\xEF\xBD\x85'/>"
             "</SubtitleAttributes><SubtitleList/></Title>");
  ASSERT_GE(reader->LoadFromFileW(Wide(dir_ / "style.xml").c_str()), 0);
  std::uint8_t face = 1, border = 0, shadow = 1;
  std::uint32_t border_color = 1;
  reader->GetFaceEnable(&face);
  reader->GetBorderEnable(&border);
  reader->GetShadowEnable(&shadow);
  reader->GetBorderColor(&border_color);
  EXPECT_EQ(face, 0);
  EXPECT_EQ(border, 1);
  EXPECT_EQ(shadow, 0);
  EXPECT_EQ(border_color, 0u);
}

TEST_F(BadDocuments, NulCharactersAndLoneSurrogates) {
  // XML forbids both as character references; the portable DOM keeps the text
  // before a NUL and turns a surrogate into U+FFFD, the platform DOM refuses
  // the document. Raw lone surrogates are refused on both (above).
  ExpectReadByPortableDom(Load(Document("<Subtitle String='a&#0;b'/>")), 1, u"a");
  ExpectReadByPortableDom(Load(Document("<Subtitle String='x&#xD800;y'/>")), 1, u"x\uFFFDy");
}

}  // namespace
}  // namespace orvel::testing
