#include "xml/pugi/entry_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/subtitle_document.h"
#include "support/entries_text.h"
#include "support/temp_dir.h"
#include "xml/pugi/entry_work.h"

namespace orvel::xml::pugi_dom {
namespace {

using testing::TempDir;
using testing::Wide;

constexpr EntryWork kOneReader{.entries_per_release = SIZE_MAX, .threads_from = SIZE_MAX};
constexpr EntryWork kReleasingEach{.entries_per_release = 1, .release_from = 0, .threads_from = SIZE_MAX};

// A document whose list holds `list`, beside `outside` in the root.
std::string Document(const std::string& list, const std::string& outside = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Title>\r\n<SubtitleAttributes/>\r\n<SubtitleList>" + list +
         "</SubtitleList>" + outside + "\r\n</Title>";
}

std::string Entry(const std::string& attributes) { return "\r\n<Subtitle " + attributes + "/>"; }

constexpr const char* kInOrder =
    R"(Id="7" StartTime="100" EndTime="200" PositionX="0.5" PositionY="0.25" String="a&amp;b&#10;c")";

// The result and entries of the document's load and read: the load told of
// the entries' form or not, the entries read on one thread with `work`.
std::string LoadAndRead(const std::filesystem::path& path, bool form_told, const EntryWork& work = kOneReader) {
  XmlDocumentHelper document([&](std::unique_ptr<DomDocument>* dom) { return CreatePugiDocument(work, dom); });
  const DomWorkPtr held = document.HoldWork();
  const LoadInParts parts{.entries = form_told ? DocumentParts().entries : nullptr};
  if (document.LoadFileW(Wide(path).c_str(), parts) != S_OK) return "not loaded";
  SubtitleStyle style;
  SubtitleList entries;
  entries.Append(-1, WideString(40, 'z'), -1, -1, 9.0f, 9.0f);  // replaced, its text's storage reused
  const std::string read = ReadDocument(document, style, entries) ? "read" : "stopped";
  return read + testing::EntriesText(entries);
}

// Each shape of entry element reads as a load that was not told of the form
// reads it: the attributes in order, or otherwise found, or refused.
TEST(PugiEntryIndex, ReadsEveryShapeAsAnUntoldLoad) {
  const std::string in_order = Entry(kInOrder);
  const struct {
    const char* name;
    std::string document;
    bool loads;
  } kCases[] = {
      {"in order", Document(in_order + in_order), true},
      {"one missing", Document(Entry(R"(Id="1" StartTime="2" EndTime="3" PositionX="4" String="s")") + in_order), true},
      {"one more", Document(Entry(std::string(kInOrder) + R"( Style="x")") + in_order), true},
      {"two swapped", Document(Entry(R"(StartTime="2" Id="1" EndTime="3" PositionX="4" PositionY="5" String="s")")),
       true},
      {"names of another case or longer",
       Document(Entry(R"(id="1" StartTimes="2" EndTime="3" PositionX="4" PositionY="5" String="s")")), true},
      {"no attributes", Document("\r\n<Subtitle/>" + in_order), true},
      {"empty values and spaces around the equals sign",
       Document(Entry(R"(Id = "" StartTime='' EndTime="3" PositionX="" PositionY="5" String="")")), true},
      {"a field repeated after the form's", Document(in_order + Entry(std::string(kInOrder) + R"( Id="8")")), false},
      {"a field repeated among them",
       Document(Entry(R"(Id="1" Id="2" EndTime="3" PositionX="4" PositionY="5" String="s")")), false},
      {"another attribute repeated after them", Document(Entry(std::string(kInOrder) + R"( Style="a" Style="b")")),
       false},
      {"elements of the name elsewhere",
       Document(
           "\r\n<Subtitle Id=\"1\" StartTime=\"2\" EndTime=\"3\" PositionX=\"4\" PositionY=\"5\" String=\"outer\">" +
               Entry(R"(Id="9" StartTime="9" EndTime="9" PositionX="9" PositionY="9" String="nested")") +
               "</Subtitle><Group>" + in_order + "</Group>" + in_order,
           Entry(R"(Id="5" StartTime="5" EndTime="5" PositionX="5" PositionY="5" String="beside")")),
       true},
      {"one before the list",
       Document(in_order + in_order, "")
           .insert(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Title>").size(),
                   Entry(R"(Id="3" StartTime="3" EndTime="3" PositionX="3" PositionY="3" String="first")")),
       true},
      {"a value far from its element's name",
       Document(in_order +
                Entry(R"(Id="2" StartTime="2" EndTime="3" PositionX="4" PositionY="5")" + std::string(70000, ' ') +
                      R"(String="far")") +
                in_order),
       true},
      {"the first fields only", Document(Entry(R"(Id="4" StartTime="5")") + in_order), true},
      {"elements of other names",
       Document(Entry(R"(Id="1" StartTime="2" EndTime="3" PositionX="4" PositionY="5" String="s")") +
                "\r\n<Subtitles Id=\"2\" StartTime=\"2\" EndTime=\"3\" PositionX=\"4\" PositionY=\"5\" String=\"t\"/>"
                "\r\n<Subtitl Id=\"3\" StartTime=\"2\" EndTime=\"3\" PositionX=\"4\" PositionY=\"5\" String=\"u\"/>"),
       true},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "entries.xml";
    std::ofstream(path, std::ios::binary) << c.document;
    const std::string untold = LoadAndRead(path, false);
    EXPECT_EQ(untold != "not loaded", c.loads) << untold;
    EXPECT_EQ(LoadAndRead(path, true), untold);
    EXPECT_EQ(LoadAndRead(path, true, kReleasingEach), untold);
  }
}

// A tree changed after the load is read as it now stands.
TEST(PugiEntryIndex, ForgetsWhatTheLoadFoundOnceTheTreeChanges) {
  TempDir dir;
  const auto path = dir / "entries.xml";
  std::ofstream(path, std::ios::binary) << Document(Entry(kInOrder) + Entry(kInOrder));
  XmlDocumentHelper document([](std::unique_ptr<DomDocument>* dom) { return CreatePugiDocument(kOneReader, dom); });
  ASSERT_EQ(document.LoadFileW(Wide(path).c_str(), DocumentParts()), S_OK);
  DomNodePtr title = document.FindRoot("Title");
  DomNodePtr list = document.FindChild(title.get(), "SubtitleList");
  DomNodePtr second = [&] {
    DomNodeListPtr entries = document.FindChildren(list.get(), "Subtitle");
    entries->NextNode();
    return entries->NextNode();
  }();
  ASSERT_EQ(document.SelectElement(second.get()), S_OK);
  ASSERT_EQ(document.SetAttributeInt32("Id", 8), S_OK);
  ASSERT_EQ(document.SetAttributeTextA("String", "changed"), S_OK);
  document.ClearSelection();
  SubtitleStyle style;
  SubtitleList entries;
  ASSERT_TRUE(ReadDocument(document, style, entries));
  ASSERT_EQ(entries.count(), 2);
  EXPECT_EQ(entries.at(0).id, 7);
  EXPECT_EQ(entries.at(1).id, 8);
  EXPECT_EQ(entries.at(1).text, ORVEL_WIDE("changed"));
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
