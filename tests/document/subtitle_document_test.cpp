#include "document/subtitle_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/entries_text.h"
#include "support/temp_dir.h"
#include "text/utf8.h"

namespace orvel {
namespace {

using testing::TempDir;
using testing::Wide;

// A style whose every value differs from the defaults and from what the
// documents below hold, so that "unchanged" can be seen.
SubtitleStyle MarkedStyle() {
  SubtitleStyle s;
  SetFontName(s, ORVEL_WIDE("Marked"));
  s.font_italic = s.font_bold = 1;
  s.font_charset = 77;
  s.font_height = 77.0f;
  s.face_color = s.border_color = s.shadow_color = 0x77;
  s.face_alpha = s.border_alpha = s.shadow_alpha = 77;
  s.border_size = 77;
  s.shadow_enable = 1;
  s.shadow_blur_radius = 77;
  s.shadow_offset_x = s.shadow_offset_y = 77.0f;
  s.shadow_direction = 77;
  s.shadow_fill = 1;
  s.alignment = 77;
  s.aspect_x = s.aspect_y = 77;
  return s;
}

const char* const kFullStyle =
    "<Font Name='Doc' Italic='false' Bold='true' Charset='true' Height='20'/>"
    "<Face Enable='true' Color='#FF8000' Alpha='-1'/>"
    "<Border Enable='true' Color='5' Alpha='6' Size='7'/>"
    "<Shadow Enable='true' Color='8' Alpha='9' BlurRadius='10' OffsetX='1.5' OffsetY='-2'"
    " Direction='11' Fill='true'/>"
    "<Paragraph Alignment='2' AspectX='16' AspectY='9'/>";

class ReadingDocuments : public ::testing::Test {
 protected:
  void SetUp() override { entries_.Append(99, WideString(ORVEL_WIDE("previous")), 1, 2, 0, 0); }

  bool Read(const std::string& xml) {
    const auto path = dir_ / "doc.xml";
    testing::WriteBytes(path, xml);
    EXPECT_GE(document_.LoadFileW(Wide(path).c_str()), 0);
    return ReadDocument(document_, style_, entries_);
  }
  bool ReadBody(const std::string& attributes, const std::string& list) {
    return Read("<Title><SubtitleAttributes>" + attributes + "</SubtitleAttributes>" + list + "</Title>");
  }

  TempDir dir_;
  xml::XmlDocumentHelper document_;
  SubtitleStyle style_ = MarkedStyle();
  SubtitleList entries_;
};

WideString FontName(const SubtitleStyle& s) { return s.font_name; }

TEST_F(ReadingDocuments, ACompleteDocumentFillsStyleAndEntries) {
  EXPECT_TRUE(ReadBody(kFullStyle,
                       "<SubtitleList><Subtitle Id='3' StartTime='-9223372036854775808'"
                       " EndTime='12' PositionX='0.25' PositionY='1' String='a&#10;b&#13;&#10;c'/>"
                       "<Subtitle Id='3' String=''/></SubtitleList>"));
  EXPECT_EQ(FontName(style_), ORVEL_WIDE("Doc"));
  EXPECT_EQ(style_.font_italic, 0);
  EXPECT_EQ(style_.font_bold, 1);
  EXPECT_EQ(style_.font_charset, 1);
  EXPECT_EQ(style_.font_height, 20.0f);
  EXPECT_EQ(style_.face_color, 16744448u);
  EXPECT_EQ(style_.face_alpha, -1);
  EXPECT_EQ(style_.border_color, 5u);
  EXPECT_EQ(style_.border_alpha, 6);
  EXPECT_EQ(style_.border_size, 7);
  EXPECT_EQ(style_.shadow_color, 8u);
  EXPECT_EQ(style_.shadow_alpha, 9);
  EXPECT_EQ(style_.shadow_blur_radius, 10);
  EXPECT_EQ(style_.shadow_offset_x, 1.5f);
  EXPECT_EQ(style_.shadow_offset_y, -2.0f);
  EXPECT_EQ(style_.shadow_direction, 11u);
  EXPECT_EQ(style_.shadow_fill, 1);
  EXPECT_EQ(style_.alignment, 2u);
  EXPECT_EQ(style_.aspect_x, 16);
  EXPECT_EQ(style_.aspect_y, 9);

  ASSERT_EQ(entries_.count(), 2);  // the earlier entry is gone; same ids are kept apart
  const SubtitleEntry& first = entries_.at(0);
  EXPECT_EQ(first.id, 3);
  EXPECT_EQ(first.start_time, INT64_MIN);
  EXPECT_EQ(first.end_time, 12);
  EXPECT_EQ(first.position_x, 0.25f);
  EXPECT_EQ(first.position_y, 1.0f);
  EXPECT_EQ(first.text, ORVEL_WIDE("a\r\nb\r\nc"));  // lone line feeds become CR LF
  EXPECT_EQ(entries_.at(1).id, 3);
  EXPECT_EQ(entries_.at(1).text, ORVEL_WIDE(""));
}

TEST_F(ReadingDocuments, MissingElementsAndAttributesGiveTheirFailureValues) {
  const SubtitleStyle marked = MarkedStyle();
  struct Case {
    const char* what;
    std::string attributes;
    std::function<void(const SubtitleStyle&)> check;
  };
  const Case cases[] = {
      {"no Font", "",
       [&](const SubtitleStyle& s) {
         EXPECT_EQ(FontName(s), ORVEL_WIDE("Marked"));
         EXPECT_EQ(s.font_italic, 0);
         EXPECT_EQ(s.font_bold, 0);
         EXPECT_EQ(s.font_charset, 0);
         EXPECT_EQ(s.font_height, 0.0f);
       }},
      {"Font without Name", "<Font/>", [](const SubtitleStyle& s) { EXPECT_EQ(FontName(s), ORVEL_WIDE("")); }},
      {"Name of 31 units", "<Font Name='" + std::string(31, 'n') + "'/>",
       [](const SubtitleStyle& s) { EXPECT_EQ(FontName(s), WideString(31, 'n')); }},
      {"Name of 32 units", "<Font Name='" + std::string(32, 'n') + "'/>",
       [&](const SubtitleStyle& s) {
         EXPECT_EQ(FontName(s), ORVEL_WIDE(""));
         EXPECT_EQ(s.face_color, marked.face_color);
       }},
      {"no Face, Border or Shadow", "",
       [&](const SubtitleStyle& s) {
         EXPECT_EQ(s.face_enable, 0);
         EXPECT_EQ(s.border_enable, 0);
         EXPECT_EQ(s.shadow_enable, 0);
         EXPECT_EQ(s.face_color, marked.face_color);
         EXPECT_EQ(s.border_size, marked.border_size);
         EXPECT_EQ(s.shadow_color, marked.shadow_color);
         EXPECT_EQ(s.shadow_alpha, marked.shadow_alpha);
         EXPECT_EQ(s.shadow_blur_radius, marked.shadow_blur_radius);
         EXPECT_EQ(s.shadow_offset_x, marked.shadow_offset_x);
         EXPECT_EQ(s.shadow_offset_y, marked.shadow_offset_y);
         EXPECT_EQ(s.shadow_direction, marked.shadow_direction);
         EXPECT_EQ(s.shadow_fill, marked.shadow_fill);
       }},
      {"Enable 1, false or missing",
       "<Face Enable='1' Color='1' Alpha='1'/>"
       "<Border Enable='false' Color='1' Size='1'/><Shadow Color='1' Fill='false'/>",
       [&](const SubtitleStyle& s) {
         EXPECT_EQ(s.face_enable, 0);
         EXPECT_EQ(s.border_enable, 0);
         EXPECT_EQ(s.shadow_enable, 0);
         EXPECT_EQ(s.face_color, marked.face_color);
         EXPECT_EQ(s.face_alpha, marked.face_alpha);
         EXPECT_EQ(s.border_size, marked.border_size);
         EXPECT_EQ(s.shadow_fill, marked.shadow_fill);
       }},
      {"Enable TRUE, the rest missing", "<Face Enable='TRUE'/><Border Enable='True'/><Shadow Enable='tRUE'/>",
       [](const SubtitleStyle& s) {
         EXPECT_EQ(s.face_enable, 1);
         EXPECT_EQ(s.face_color, 0u);
         EXPECT_EQ(s.face_alpha, 0);
         EXPECT_EQ(s.border_size, 0);
         EXPECT_EQ(s.shadow_offset_x, 0.0f);
         EXPECT_EQ(s.shadow_offset_y, 0.0f);
         EXPECT_EQ(s.shadow_fill, 0);
         EXPECT_EQ(s.shadow_direction, 0u);
       }},
      {"negative colour into an unsigned field", "<Face Enable='true' Color='-1' Alpha='-1'/>",
       [](const SubtitleStyle& s) {
         EXPECT_EQ(s.face_color, 0xFFFFFFFFu);
         EXPECT_EQ(s.face_alpha, -1);
       }},
      {"no Paragraph", "",
       [](const SubtitleStyle& s) {
         EXPECT_EQ(s.alignment, 0u);
         EXPECT_EQ(s.aspect_x, 0);
         EXPECT_EQ(s.aspect_y, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    style_ = MarkedStyle();
    EXPECT_TRUE(ReadBody(c.attributes, "<SubtitleList/>"));
    c.check(style_);
    EXPECT_TRUE(entries_.empty());  // an entry list without entries empties the host's
  }
}

TEST_F(ReadingDocuments, SubtitleWithoutAttributesIsAnEmptyEntry) {
  EXPECT_TRUE(ReadBody(kFullStyle, "<SubtitleList><Subtitle/></SubtitleList>"));
  ASSERT_EQ(entries_.count(), 1);
  const SubtitleEntry& entry = entries_.at(0);
  EXPECT_EQ(entry.id, 0);
  EXPECT_EQ(entry.start_time, 0);
  EXPECT_EQ(entry.end_time, 0);
  EXPECT_EQ(entry.position_x, 0.0f);
  EXPECT_EQ(entry.position_y, 0.0f);
  EXPECT_EQ(entry.text, ORVEL_WIDE(""));
}

TEST_F(ReadingDocuments, IncompleteDocumentsStopEarly) {
  const SubtitleStyle marked = MarkedStyle();
  struct Case {
    const char* what;
    std::string xml;
    bool style_read;
  };
  const Case cases[] = {
      {"not XML", "garbage", false},
      {"another root", "<Other><SubtitleAttributes/><SubtitleList/></Other>", false},
      {"no SubtitleAttributes", "<Title><SubtitleList><Subtitle Id='1'/></SubtitleList></Title>", false},
      {"no SubtitleList", std::string("<Title><SubtitleAttributes>") + kFullStyle + "</SubtitleAttributes></Title>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    style_ = MarkedStyle();
    EXPECT_FALSE(Read(c.xml));
    EXPECT_EQ(FontName(style_), c.style_read ? ORVEL_WIDE("Doc") : ORVEL_WIDE("Marked"));
    EXPECT_EQ(style_.aspect_x, c.style_read ? 16 : marked.aspect_x);
    ASSERT_EQ(entries_.count(), 1);
    EXPECT_EQ(entries_.at(0).text, ORVEL_WIDE("previous"));
  }
}

// What a read of the document at `path`, loaded for it, gives as comparable
// text: its result, then each entry with its numbers' exact bits, after a
// unit separator. Its steps share one pool of threads, as a host's load does.
std::string ReadWith(const std::filesystem::path& path, const xml::LoadInParts& parts = {}) {
  xml::XmlDocumentHelper document;
  const xml::DomWorkPtr work = document.HoldWork();
  if (document.LoadFileW(Wide(path).c_str(), parts) != S_OK) return "not loaded";
  SubtitleStyle style;
  SubtitleList entries;
  std::string read = ReadDocument(document, style, entries) ? "read" : "stopped";
  return read + testing::EntriesText(entries);
}

// A file is cut for a parse in parts where its bytes look like a Subtitle
// start tag. Every shape of document where such bytes stand elsewhere (a
// comment, a section, a value, a deeper element, after the list) or where the
// top of a piece means something else than inside the list must give what a
// parse in one piece gives, well formed or not.
TEST(LoadingInParts, GivesWhatALoadInOnePieceGivesWhereverTheCutsFall) {
  const struct {
    const char* name;
    std::string between;  // before each entry in the middle of the list
    std::string after;    // after the list
    std::string style;    // in the style, before the list
  } shapes[] = {
      {"entries only", "\r\n", "", ""},
      {"a comment", "<!-- <Subtitle Id='-1'/> -->", "", ""},
      {"a section", "<![CDATA[<Subtitle Id='-1'/>]]>", "", ""},
      {"a value", "<Other a='<Subtitle Id=-1/>'/>", "", ""},
      {"a deeper element", "<Group><Subtitle Id='-1'/></Group>", "", ""},
      {"a processing instruction", "<?pi <Subtitle ?>", "", ""},
      {"text", "stray <b/> text", "", ""},
      {"a declaration", "<?xml version='1.0'?>", "", ""},
      {"a document type", "<!DOCTYPE Subtitle>", "", ""},
      {"an element left open", "<Open>", "", ""},
      {"an end tag without start", "</Other>", "", ""},
      {"a NUL character, where pugixml's text ends", std::string("\0\x07", 2), "", ""},
      {"like names", "<SubtitleX Id='-1'/><Subtitle\tId='-2'>text</Subtitle>", "", ""},
      {"more after the list", "", "<Subtitle Id='-1'/><SubtitleList><Subtitle Id='-2'/></SubtitleList>", ""},
      {"one in the style", "", "", "<Subtitle Id='-3'/>"},
      {"the style in a comment", "", "", "<!-- <Subtitle Id='-3'/> -->"},
  };
  TempDir dir;
  for (const auto& shape : shapes) {
    std::string xml = "<?xml version='1.0' encoding='UTF-16'?><Title><SubtitleAttributes>" + std::string(kFullStyle) +
                      shape.style + "</SubtitleAttributes><SubtitleList>";
    for (int i = 0; i < 60; ++i) {
      if (i >= 10 && i < 50) xml += shape.between;
      xml += "<Subtitle Id='" + std::to_string(i) + "' StartTime='" + std::to_string(i * 10) +
             "' String='caf\xC3\xA9 &amp; \xE4\xB8\xAD " + std::to_string(i) + "'/>";
    }
    xml += "</SubtitleList>" + shape.after + "</Title>";
    std::string utf16 = "\xFF\xFE";
    for (const WideChar unit : Utf8ToUtf16(xml)) {
      utf16.push_back(static_cast<char>(unit & 0xFF));
      utf16.push_back(static_cast<char>(unit >> 8));
    }
    const auto path = dir / "shape.xml";
    testing::WriteBytes(path, utf16);
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(ReadWith(path, {"Subtitle", 1}), ReadWith(path));
  }
}

}  // namespace
}  // namespace orvel
