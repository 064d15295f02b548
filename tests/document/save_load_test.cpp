// Saving and loading documents through the public interfaces, with the
// recording engine showing what a load hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/call_log.h"
#include "support/hosts.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "support/wine.h"
#include "orvel_title_engine.h"

namespace orvel::testing {
namespace {

using WideText = std::basic_string<OrvelWideChar>;

// Sends documents from a writing host to a file and back through a reading host, then checks the
// getters, the bytes on disk and the calls the engine recorded. A load with an entry list passes
// the style to the engine, while text, position and times come out when an entry is drawn.
// TakeCalls empties the record, so the tests call it just before the step they want to observe.
// The two NoTitleLibrary tests at the end expect that no engine is found.
const std::filesystem::path kData = ORVEL_TEST_DATA_DIR;

// Sets only the entry and leaves the style at its defaults. The values must match
// default_one_entry.xml, as the first test compares the saved file with it byte for byte.
DumperHost DefaultWriterWithOneEntry() {
  DumperHost writer = NewDumper();
  writer->AddSubtitle(1, ORVEL_WIDE("Hello"), 0, 2000, 0.5f, 0.9f);
  return writer;
}

// The text the engine was last given to draw.
WideText DrawnText(const std::vector<Call>& calls) { return LastCall(calls, "SetTitleText").text; }

class SaveLoad : public ::testing::Test {
 protected:
  // The record is not part of the fixture, so calls left over from an earlier test are dropped
  // before each one starts.
  void SetUp() override { TakeCalls(); }
  WideText Path(const std::string& name) const { return Wide(dir_ / name); }

  TempDir dir_;
};

TEST_F(SaveLoad, DefaultStyleWithOneEntryIsTheHandWrittenDocument) {
  DumperHost writer = DefaultWriterWithOneEntry();
  ASSERT_EQ(writer->SaveToFileW(Path("saved.xml").c_str()), S_OK);
  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Path("saved.xml").c_str()), S_OK);
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  // Stands after the load and the count, so those are still checked under Wine; only the
  // comparison of bytes is left out.
  ORVEL_SKIP_ON_WINE(kWineSavesUtf8);
  EXPECT_EQ(ReadBytes(dir_ / "saved.xml"), ReadBytes(kData / "default_one_entry.xml"));
}

TEST_F(SaveLoad, TheHandWrittenDocumentLoadsIntoAFreshReader) {
  ParserHost reader = NewParser();
  reader->SetCanvasSize(720, 576, 0);
  // Removes anything recorded while the host was set up, since the names are compared below with
  // the exact list of style calls.
  TakeCalls();
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  // Each start value differs from the expected one, so a getter that wrote nothing would be
  // noticed; hence the 9 for a shadow that should read 0.
  std::uint8_t face = 0, border = 0, shadow = 9;
  std::int32_t alpha = 0;
  reader->GetFaceEnable(&face);
  reader->GetBorderEnable(&border);
  reader->GetShadowEnable(&shadow);
  reader->GetShadowAlpha(&alpha);
  EXPECT_EQ(face, 1);
  EXPECT_EQ(border, 1);
  EXPECT_EQ(shadow, 0);
  EXPECT_EQ(alpha, 255);

  const std::vector<Call> transfer = TakeCalls();
  // An ASSERT, because the lookups below need each of these calls to be in the list.
  ASSERT_EQ(CallNames(transfer), kStyleTransferCalls);
  const auto font = LastRecord<TitleFontInfo>(transfer, "SetFontInfo");
  EXPECT_EQ(WideText(font.name), ORVEL_WIDE("Arial"));
  EXPECT_EQ(font.charset, 1);
  EXPECT_EQ(font.height, 24.0f);
  EXPECT_EQ(LastRecord<TitleShadowInfo>(transfer, "SetShadowInfo").blur_radius, 3);
  EXPECT_EQ(LastRecord<TitleParagraphInfo>(transfer, "SetParagraphInfo").alignment, 6);
  EXPECT_EQ(LastRecord<TitleCanvasInfo>(transfer, "SetCanvasInfo").width, 720);
  EXPECT_EQ(LastRecord<TitleAspectInfo>(transfer, "SetAspectInfo").factor, 1.0f);

  std::vector<std::uint32_t> pixels(720 * 576);
  std::int64_t start = -1, end = -1;
  EXPECT_EQ(reader->RenderSubtitle(0, pixels.data(), &start, &end), S_OK);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2000);
  const std::vector<Call> render = TakeCalls();
  EXPECT_EQ(DrawnText(render), ORVEL_WIDE("Hello"));
  const auto position = LastRecord<TitlePositionInfo>(render, "SetPositionInfo");
  // The entry's fractions are scaled to 320 by 240 and not to the 720 by 576 canvas set above: 0.5
  // * 320 = 160 and 0.9 * 240 = 216.
  EXPECT_EQ(position.x, 160.0f);
  EXPECT_EQ(position.y, 0.9f * 240.0f);
}

TEST_F(SaveLoad, ChangedStyleAndEntriesComeBackThroughAFile) {
  DumperHost writer = NewDumper();
  writer->SetFaceColor(0x00FF8000);
  // Alpha is a signed value and is kept as given, without clamping to 0..255.
  writer->SetFaceAlpha(-1);
  writer->SetBorderColor(0xFF000000);  // the whole unsigned range comes back
  writer->SetBorderSize(0);
  writer->SetShadowEnable(1);
  writer->SetShadowColor(0x123456);
  writer->SetShadowOffset(1.5f, -2.0f);
  writer->SetFontName(ORVEL_WIDE("Liberation Sans"));
  writer->SetFontCharset(128);
  writer->SetAlignment(2);
  writer->BeginSubtitleList(4);
  // Neither the order nor the range of times is checked: this entry starts at the largest 64-bit
  // value and ends at the smallest, and both must survive the trip through text.
  writer->AddSubtitle(7, ORVEL_WIDE("second\nline"), INT64_MAX, INT64_MIN, -0.25f, 2.0f);
  // A null text is accepted and comes back as an empty one. The id 7 is already taken, and both
  // entries are kept.
  writer->AddSubtitle(7, nullptr, 5, 1, 0.0f, 0.0f);
  writer->AddSubtitle(1, ORVEL_WIDE("\u00E9\u4E2D\U0001F600"), 1, 2, 0.1f, 0.2f);
  writer->AddSubtitle(2, ORVEL_WIDE("kept\r\nas is"), 3, 4, 0.0f, 0.0f);
  ASSERT_EQ(writer->SaveToFileW(Path("styled.xml").c_str()), S_OK);

  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Path("styled.xml").c_str()), S_OK);
  std::uint32_t face_color = 0, border_color = 0, shadow_color = 0;
  std::int32_t face_alpha = 0;
  reader->GetFaceColor(&face_color);
  reader->GetFaceAlpha(&face_alpha);
  reader->GetBorderColor(&border_color);
  reader->GetShadowColor(&shadow_color);
  EXPECT_EQ(face_color, 0x00FF8000u);
  EXPECT_EQ(face_alpha, -1);
  EXPECT_EQ(border_color, 0xFF000000u);
  EXPECT_EQ(shadow_color, 0x123456u);

  const std::vector<Call> transfer = TakeCalls();
  const auto font = LastRecord<TitleFontInfo>(transfer, "SetFontInfo");
  EXPECT_EQ(WideText(font.name), ORVEL_WIDE("Liberation Sans"));
  EXPECT_EQ(font.charset, 1);  // the character set is kept as a flag
  const auto shadow = LastRecord<TitleShadowInfo>(transfer, "SetShadowInfo");
  EXPECT_EQ(shadow.offset_x, 1.5f);
  EXPECT_EQ(shadow.offset_y, -2.0f);
  EXPECT_EQ(LastRecord<TitleBorderInfo>(transfer, "SetBorderInfo").size, 0);
  EXPECT_EQ(LastRecord<TitleParagraphInfo>(transfer, "SetParagraphInfo").alignment, 2);

  struct Expected {
    WideText text;
    std::int64_t start, end;
  };
  // Listed in the order of adding, as ids and times do not sort the entries. A lone line feed
  // comes back as CR LF, while the text that already had CR LF is not given a second CR.
  const Expected expected[] = {{ORVEL_WIDE("second\r\nline"), INT64_MAX, INT64_MIN},
                               {ORVEL_WIDE(""), 5, 1},
                               {ORVEL_WIDE("\u00E9\u4E2D\U0001F600"), 1, 2},
                               {ORVEL_WIDE("kept\r\nas is"), 3, 4}};
  std::int32_t count = 0;
  reader->GetSubtitleCount(&count);
  ASSERT_EQ(count, 4);
  // A single pixel will do, as no canvas size is set on this reader.
  std::uint32_t pixel = 0;
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    std::int64_t start = 0, end = 0;
    EXPECT_EQ(reader->RenderSubtitle(i, &pixel, &start, &end), S_OK);
    EXPECT_EQ(start, expected[i].start);
    EXPECT_EQ(end, expected[i].end);
    EXPECT_EQ(DrawnText(TakeCalls()), expected[i].text);
  }
}

// One forbidden unit becomes exactly one U+FFFD, so the text keeps its length of 18 units. D800 is
// followed by a letter, DC00 has no high half before it and DBFF ends the text, so all three are
// lone; D83D DE00 is a pair and passes through.
TEST_F(SaveLoad, CharactersXmlForbidsAreSavedAsReplacementCharacters) {
  DumperHost writer = NewDumper();
  writer->SetFontName(ORVEL_WIDE("Bell\u0007"));
  // C0 controls but tab, LF and CR, the two non-characters, lone surrogates;
  // a real pair and the allowed controls stay.
  const WideText text = {'a',    0x01,   'b',    0x1F, 'c', 0xFFFE, 0xFFFF, 0xD800, 'd',
                         0xDC00, 0xD83D, 0xDE00, '\t', 'e', '\r',   '\n',   'f',    0xDBFF};
  writer->AddSubtitle(1, text.c_str(), 0, 1, 0, 0);
  ASSERT_EQ(writer->SaveToFileW(Path("controls.xml").c_str()), S_OK);
  if (UsesPortableDom()) {
    // A strict parser, not ours, must take the file.
    const std::string check = "xmllint --noout '" + (dir_ / "controls.xml").string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
  }

  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Path("controls.xml").c_str()), S_OK);
  // Drops the style calls of the load before the draw.
  TakeCalls();
  std::uint32_t pixel = 0;
  std::int64_t start = 0, end = 0;
  ASSERT_EQ(reader->RenderSubtitle(0, &pixel, &start, &end), S_OK);
  const WideText expected = {'a',    0xFFFD, 'b',    0xFFFD, 'c', 0xFFFD, 0xFFFD, 0xFFFD, 'd',
                             0xFFFD, 0xD83D, 0xDE00, '\t',   'e', '\r',   '\n',   'f',    0xFFFD};
  EXPECT_EQ(DrawnText(TakeCalls()), expected);
}

// The current directory belongs to the whole process, so it is put back before the results are
// compared. The saves in between use EXPECT and not ASSERT, because leaving the test early would
// skip that step.
TEST_F(SaveLoad, RelativeAndDriveRelativePathsSaveBesideTheCurrentDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  DumperHost writer = DefaultWriterWithOneEntry();
  std::vector<std::string> expected = {"relative.xml"};
  EXPECT_EQ(writer->SaveToFileW(ORVEL_WIDE("relative.xml")), S_OK);
  // "Z:name" on Windows: relative to that drive's current directory. Its
  // temporary file must not become a stream of some file named by the drive.
  const std::filesystem::path drive = dir_.path().root_name();
  // The root name is empty on POSIX systems, so this part runs only where paths have drives.
  // Joining "C:" and a name adds no separator and gives "C:drive-relative.xml".
  if (!drive.empty()) {
    EXPECT_EQ(writer->SaveToFileW(Wide(drive / "drive-relative.xml").c_str()), S_OK);
    expected.push_back("drive-relative.xml");
  }
  std::filesystem::current_path(before);
  std::vector<std::string> names = FileNames(dir_.path());
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(SaveLoad, AnEmptyListSavesNothing) {
  DumperHost writer = NewDumper();
  EXPECT_EQ(writer->SaveToFileW(Path("never.xml").c_str()), E_FAIL);
  writer->AddSubtitle(1, ORVEL_WIDE("x"), 0, 1, 0, 0);
  // Starting a list discards the entry just added, and the 5 passed here does not count as
  // entries. The list is empty again and the save is refused.
  writer->BeginSubtitleList(5);
  EXPECT_EQ(writer->SaveToFileA((dir_ / "never.xml").string().c_str()), E_FAIL);
  // A refused save must not even leave an empty file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// Saving does not use up the list: the second document holds both entries, and the narrow path
// then writes the same two again.
TEST_F(SaveLoad, EachSaveWritesTheListOfItsMomentAndNarrowAndWidePathsAgree) {
  DumperHost writer = DefaultWriterWithOneEntry();
  ASSERT_EQ(writer->SaveToFileW(Path("first.xml").c_str()), S_OK);
  writer->AddSubtitle(2, ORVEL_WIDE("World"), 3000, 4000, 0.5f, 0.9f);
  ASSERT_EQ(writer->SaveToFileW(Path("second.xml").c_str()), S_OK);
  ASSERT_EQ(writer->SaveToFileA((dir_ / "second-narrow.xml").string().c_str()), S_OK);
  EXPECT_EQ(ReadBytes(dir_ / "second.xml"), ReadBytes(dir_ / "second-narrow.xml"));

  ParserHost reader = NewParser();
  std::int32_t count = 0;
  ASSERT_EQ(reader->LoadFromFileA((dir_ / "first.xml").string().c_str()), S_OK);
  reader->GetSubtitleCount(&count);
  EXPECT_EQ(count, 1);
  // The same reader is used again, so a count of 2 and not 3 shows that the entries are replaced
  // and not appended.
  ASSERT_EQ(reader->LoadFromFileA((dir_ / "second.xml").string().c_str()), S_OK);
  reader->GetSubtitleCount(&count);
  EXPECT_EQ(count, 2);
}

// Covers targets that can never be written: a missing parent directory is not created, an existing
// directory is not replaced, and a null path is refused in both forms.
TEST_F(SaveLoad, AFailedSaveKeepsTheEarlierDocument) {
  DumperHost writer = DefaultWriterWithOneEntry();
  EXPECT_EQ(writer->SaveToFileW(Path("missing/x.xml").c_str()), E_FAIL);
  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_EQ(writer->SaveToFileW(Path("folder").c_str()), E_FAIL);
  EXPECT_EQ(writer->SaveToFileW(nullptr), E_FAIL);
  EXPECT_EQ(writer->SaveToFileA(nullptr), E_FAIL);
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));
}

TEST_F(SaveLoad, LoadsThatFindNoDocumentSucceedAndChangeNothing) {
  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  TakeCalls();
  WriteBytes(dir_ / "garbage.xml", "not a document");
  WriteBytes(dir_ / "other-root.xml", "<Other/>");
  // Has an entry list, though an empty one. As the style element is missing, the list is not
  // applied and the earlier entry stays.
  WriteBytes(dir_ / "no-attributes.xml", "<Title><SubtitleList/></Title>");
  // A file that holds no document at all says so with S_FALSE; a document of
  // another kind is read, and found to hold nothing.
  const struct {
    const char* name;
    HRESULT result;
  } cases[] = {
      {"missing.xml", S_FALSE}, {"garbage.xml", S_FALSE}, {"other-root.xml", S_OK}, {"no-attributes.xml", S_OK}};
  for (const auto& [name, result] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reader->LoadFromFileW(Path(name).c_str()), result);
    std::int32_t count = 0;
    EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
    EXPECT_EQ(count, 1);
  }
  EXPECT_TRUE(TakeCalls().empty());  // the engine was not touched
  // A null path is an error of the caller and gives E_FAIL, unlike the path of a missing file,
  // which gives S_FALSE.
  EXPECT_EQ(reader->LoadFromFileW(nullptr), E_FAIL);
  EXPECT_EQ(reader->LoadFromFileA(nullptr), E_FAIL);
}

// The new style is stored in the host, as the face getter shows, but without an entry list nothing
// is passed to the engine and the earlier entries stay.
TEST_F(SaveLoad, ADocumentWithoutEntryListReadsTheStyleOnly) {
  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  TakeCalls();
  WriteBytes(dir_ / "style-only.xml", "<Title><SubtitleAttributes><Face Enable='false'/></SubtitleAttributes></Title>");
  EXPECT_EQ(reader->LoadFromFileW(Path("style-only.xml").c_str()), S_OK);
  std::uint8_t face = 9;
  reader->GetFaceEnable(&face);
  EXPECT_EQ(face, 0);
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SaveLoad, ASecondLoadReplacesTheEntriesAndAnEmptyListEmptiesThem) {
  ParserHost reader = NewParser();
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  // Both entries have the same id and still count as two.
  WriteBytes(dir_ / "two.xml",
             "<Title><SubtitleAttributes><Paragraph Alignment='0'/></SubtitleAttributes>"
             "<SubtitleList><Subtitle Id='5'/><Subtitle Id='5'/></SubtitleList></Title>");
  WriteBytes(dir_ / "empty.xml", "<Title><SubtitleAttributes><Paragraph/></SubtitleAttributes><SubtitleList/></Title>");
  ASSERT_EQ(reader->LoadFromFileW(Path("two.xml").c_str()), S_OK);
  std::int32_t count = 0;
  reader->GetSubtitleCount(&count);
  EXPECT_EQ(count, 2);
  TakeCalls();
  ASSERT_EQ(reader->LoadFromFileW(Path("empty.xml").c_str()), S_OK);
  // An empty list makes the count itself fail, so callers have to check the result before they use
  // the number. An entry list that is present but empty clears the entries, whereas an absent one
  // keeps them.
  EXPECT_EQ(reader->GetSubtitleCount(&count), E_FAIL);
  EXPECT_EQ(TakeCallNames(), kStyleTransferCalls);  // the style still reached the engine
}

// Colours reach the engine only with a load; a canvas size changed after it
// with the next render, which draws into a buffer of that size.
TEST_F(SaveLoad, RenderColoursReachTheEngineWithALoadAndACanvasChangeWithTheNextRender) {
  ParserHost reader = NewParser();
  reader->SetCanvasSize(720, 576, 0);
  reader->SetRenderColors(0xAAAAAAAA, 0x0, 0xBBBBBBBB);
  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  const std::vector<Call> first = TakeCalls();
  EXPECT_EQ(LastRecord<TitleCanvasInfo>(first, "SetCanvasInfo").height_repeated, 576);
  EXPECT_EQ(LastRecord<TitleFaceInfo>(first, "SetFaceInfo").color, 0xAAAAAAAAu);
  EXPECT_EQ(LastRecord<TitleBorderInfo>(first, "SetBorderInfo").color_repeated, 0xBBBBBBBBu);

  reader->SetCanvasSize(320, 240, 0);
  std::vector<std::uint32_t> pixels(720 * 576, 7);
  std::int64_t start, end;
  reader->RenderSubtitle(0, pixels.data(), &start, &end);
  const std::vector<Call> render = TakeCalls();
  EXPECT_EQ(CallNames(render),
            (std::vector<std::string>{"GetCanvasInfo", "SetCanvasInfo", "GetPositionInfo", "SetPositionInfo",
                                      "PreTextFirst", "PreTextSecond", "SetTitleText", "RenderToBuffer"}));
  EXPECT_EQ(LastRecord<TitleCanvasInfo>(render, "SetCanvasInfo").height_repeated, 240);
  EXPECT_EQ(pixels[320 * 240 - 1], 0u);  // the host fills for the current canvas
  EXPECT_EQ(pixels[320 * 240], 7u);
  reader->RenderSubtitle(0, pixels.data(), &start, &end);
  EXPECT_EQ(TakeCallNames().front(), "GetPositionInfo");  // handed over once

  ASSERT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), S_OK);
  EXPECT_EQ(LastRecord<TitleCanvasInfo>(TakeCalls(), "SetCanvasInfo").width, 320);
}

// A device is written through, as a plain write would write it, never
// replaced (the Linux tests do the same with FIFOs and a device of their own).
TEST_F(SaveLoad, ASaveOntoTheNullDeviceIsWrittenThrough) {
  const OrvelWideChar* device = NullDeviceName();
  if (device == nullptr) GTEST_SKIP() << "a device node of the tests' own is saved onto in the disk faults";
  DumperHost writer = DefaultWriterWithOneEntry();
  EXPECT_EQ(writer->SaveToFileW(device), S_OK);
  EXPECT_EQ(writer->SaveToFileW(device), S_OK);
}

// E_FAIL does not mean here that the document was rejected. The entries are stored although the
// engine is missing, so a caller must not take this result as a sign that the host is unchanged.
TEST(NoTitleLibrary, ALoadReadsEverythingAndThenReportsFailure) {
  ParserHost reader = NewParser();
  EXPECT_EQ(reader->LoadFromFileW(Wide(kData / "default_one_entry.xml").c_str()), E_FAIL);
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  EXPECT_EQ(count, 1);
}

// Saving needs no engine, so the writer returns S_OK. The reader reports E_FAIL for the engine's
// absence, and its count of 1 proves that the file was complete.
TEST(NoTitleLibrary, AWriterStillSaves) {
  TempDir dir;
  DumperHost writer = DefaultWriterWithOneEntry();
  ASSERT_EQ(writer->SaveToFileW(Wide(dir / "saved.xml").c_str()), S_OK);
  ParserHost reader = NewParser();
  EXPECT_EQ(reader->LoadFromFileW(Wide(dir / "saved.xml").c_str()), E_FAIL);  // no engine
  std::int32_t count = 0;
  EXPECT_EQ(reader->GetSubtitleCount(&count), S_OK);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace orvel::testing
