#include "xml/pugi/entry_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "document/subtitle_document.h"
#include "support/entries_text.h"
#include "support/temp_dir.h"
#include "text/utf8.h"
#include "xml/pugi/entry_work.h"

namespace orvel::xml::pugi_dom {
namespace {

using testing::TempDir;
using testing::Wide;

// One reader, giving nothing back; and a worker for each entry of any list,
// giving back each.
constexpr EntryWork kOneReader{.entries_per_release = SIZE_MAX, .threads_from = SIZE_MAX};
constexpr EntryWork kAWorkerAnEntry{
    .entries_per_worker = 1, .entries_per_release = 1, .release_from = 0, .threads_from = 2};
constexpr EntryWork kOneReaderReleasingEach{.entries_per_release = 1, .release_from = 0, .threads_from = SIZE_MAX};
// A load in one piece told of the entries' form, which notes them as it checks the parse.
const LoadInParts kFormTold{.entries = DocumentParts().entries};

// What a read of the document at `path`, loaded for it by a document whose
// entry lists are read with `work`, gives as comparable text: its result, then
// each entry with its numbers' exact bits, after a unit separator. The read
// replaces `earlier` entries, whose texts' storage it may reuse. Its steps
// share one pool of threads, as a host's load does.
std::string ReadWith(const std::filesystem::path& path, const EntryWork& work, const LoadInParts& parts = {},
                     const SubtitleList& earlier = {}) {
  XmlDocumentHelper document([&](std::unique_ptr<DomDocument>* dom) { return CreatePugiDocument(work, dom); });
  const DomWorkPtr held = document.HoldWork();
  if (document.LoadFileW(Wide(path).c_str(), parts) != S_OK) return "not loaded";
  SubtitleStyle style;
  SubtitleList entries = earlier;
  std::string read = ReadDocument(document, style, entries) ? "read" : "stopped";
  return read + testing::EntriesText(entries);
}

// Large lists are read on several threads, and parsed in parts; one entry a
// worker and a part for every byte make every document of the fuzzer's corpus
// take those paths, and the entries must be those a single reader gives.
TEST(PugiEntryReader, GivesASingleReadersEntriesForEveryShapeOfTheCorpus) {
  int shared = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORVEL_FUZZ_DIR) / folder)) {
      SCOPED_TRACE(file.path().string());
      const std::string single = ReadWith(file.path(), kOneReader);
      EXPECT_EQ(ReadWith(file.path(), kAWorkerAnEntry, {"Subtitle", 1}), single);  // a UTF-16 one parsed in parts
      if (single == "not loaded") continue;
      EXPECT_EQ(ReadWith(file.path(), kAWorkerAnEntry), single);
      EXPECT_EQ(ReadWith(file.path(), kOneReader, kFormTold), single);
      EXPECT_EQ(ReadWith(file.path(), kOneReaderReleasingEach, kFormTold), single);
      shared += std::count(single.begin(), single.end(), '\x1F') > 1;
    }
  }
  EXPECT_GE(shared, 5);
}

// Every few hundred entries one is long enough to hold whole pages of the
// document's text, which the reader may give back once it is done with it.
TEST(PugiEntryReader, GivesASingleReadersEntriesForALargeDocument) {
  SubtitleList written;
  const WideString texts[] = {ORVEL_WIDE("plain"), ORVEL_WIDE("two\r\nlines"), ORVEL_WIDE("lone\nfeed"),
                              WideString{'p', 0xD83D, 0xDE00, 'r'}, ORVEL_WIDE("")};
  for (std::int32_t i = 0; i < 20000; ++i) {
    const std::size_t length = i % 331 == 0 ? 9000 : static_cast<std::size_t>(i % 37);
    written.Append(i, texts[i % 5] + WideString(length, static_cast<WideChar>('a' + i % 26)), i * 10, i * 10 + 5,
                   0.25f * static_cast<float>(i % 4), 0.9f);
  }
  TempDir dir;
  const auto path = dir / "large.xml";
  {
    XmlDocumentHelper document;
    ASSERT_EQ(BuildDocument(document, SubtitleStyle{}, written), S_OK);
    ASSERT_EQ(document.SaveFileW(Wide(path).c_str()), S_OK);
  }
  const std::string single = ReadWith(path, kOneReader);
  EXPECT_EQ(std::count(single.begin(), single.end(), '\x1F'), 20000);
  // The default shares, parsed in parts; every worker the processors allow,
  // each entry's text given back; one reader giving back each entry's.
  EXPECT_EQ(ReadWith(path, {}, DocumentParts()), single);
  EXPECT_EQ(ReadWith(path, {.entries_per_worker = 7, .entries_per_release = 1, .release_from = 0}), single);
  EXPECT_EQ(ReadWith(path, kOneReaderReleasingEach), single);
  EXPECT_EQ(ReadWith(path, kOneReaderReleasingEach, kFormTold), single);
  EXPECT_EQ(ReadWith(path, {.entries_per_worker = 7, .entries_per_release = 1, .release_from = 0}, kFormTold), single);
  // Replacing entries whose texts are as long, longer, shorter, or none (more
  // of them, then fewer), by one reader and on workers.
  for (const std::int32_t earlier_count : {25000, 15000}) {
    SCOPED_TRACE(earlier_count);
    SubtitleList earlier;
    for (std::int32_t i = 0; i < earlier_count; ++i) {
      const std::size_t length = i % 3 == 0 ? static_cast<std::size_t>(i % 37) + 5 : static_cast<std::size_t>(i % 97);
      earlier.Append(-i, WideString(i % 500 == 0 ? 12000 : length, 'z'), -1, -2, 9.0f, 9.0f);
    }
    EXPECT_EQ(ReadWith(path, kOneReader, {}, earlier), single);
    EXPECT_EQ(ReadWith(path, kOneReaderReleasingEach, kFormTold, earlier), single);
    EXPECT_EQ(ReadWith(path, {.entries_per_worker = 7}, {}, earlier), single);
  }
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
