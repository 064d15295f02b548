#include "xml/pugi/entry_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "document/subtitle_document.h"
#include "platform/file_system.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "xml/pugi/entry_work.h"

namespace orvel::xml::pugi_dom {
namespace {

using testing::TempDir;
using testing::Wide;

// One writer; and a worker for each entry of any list.
constexpr EntryWork kOneWriter{.threads_from = SIZE_MAX};
constexpr EntryWork kAWorkerAnEntry{.entries_per_worker = 1, .threads_from = 2};

// The file a document whose entry lists are written with `work` saves, its
// steps sharing one pool of threads as a host's save does.
std::string SavedWith(const SubtitleStyle& style, const SubtitleList& entries, const EntryWork& work) {
  TempDir dir;
  const auto path = dir / "built.xml";
  XmlDocumentHelper document([&](std::unique_ptr<DomDocument>* dom) { return CreatePugiDocument(work, dom); });
  const DomWorkPtr held = document.HoldWork();
  if (BuildDocument(document, style, entries) != S_OK) return "not built";
  if (document.SaveFileW(Wide(path).c_str()) != S_OK) return "not saved";
  return testing::ReadBytes(path);
}

// Large lists are written on several threads, each share by a writer of its
// own; the file must be, byte for byte, the one a single writer saves.
TEST(PugiEntryWriter, GivesASingleWritersFileForEveryShapeOfTheCorpus) {
  int shared = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(ORVEL_FUZZ_DIR) / folder)) {
      XmlDocumentHelper document;
      SubtitleStyle style;
      SubtitleList entries;
      if (document.LoadFileW(Wide(file.path()).c_str()) != S_OK || !ReadDocument(document, style, entries) ||
          entries.empty()) {
        continue;
      }
      SCOPED_TRACE(file.path().string());
      EXPECT_EQ(SavedWith(style, entries, kAWorkerAnEntry), SavedWith(style, entries, kOneWriter));
      shared += entries.count() > 1;
    }
  }
  EXPECT_GE(shared, 5);
}

// Entries of every kind of text: plain, escaped, line feeds, accents, CJK, a
// pair and a lone surrogate, characters XML forbids, empty.
SubtitleList VariedEntries(std::int32_t count) {
  const WideString texts[] = {ORVEL_WIDE("plain words"),
                              ORVEL_WIDE("<&\"\r\n>"),
                              ORVEL_WIDE("caf\u00E9 \u4E2D\u6587"),
                              WideString{'p', 0xD83D, 0xDE00, 0xD800, 'r'},
                              WideString{'a', 0x01, 'b', 0xFFFE},
                              WideString()};
  SubtitleList entries;
  for (std::int32_t i = 0; i < count; ++i) {
    WideString text = texts[i % 6];
    text.append(static_cast<std::size_t>(i % 37), static_cast<WideChar>('a' + i % 26));
    entries.Append(i, text, 1000 * i, 1000 * i + 999, 0.5f, 0.25f * static_cast<float>(i % 5));
  }
  return entries;
}

// A long list is made in runs on the threads while the caller writes the
// runs in order: however the runs fall among the threads and however often
// they go round the ring that holds them, the file is the single writer's.
TEST(PugiEntryWriter, GivesASingleWritersFileHoweverTheRunsFall) {
  const SubtitleList entries = VariedEntries(2000);
  SubtitleStyle style;
  const std::string single = SavedWith(style, entries, kOneWriter);
  const struct {
    const char* what;
    std::size_t run;
    const char* most_threads;  // empty: the processors there are
  } cases[] = {
      {"two runs on two threads", 1000, "2"},
      {"runs that do not divide the list, on two threads", 7, "2"},
      {"a ring filled once", 200, "5"},
      {"many times round the ring", 7, "5"},
      {"a run of one entry on every processor", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedEnvironment threads("ORVEL_THREADS", c.most_threads);
    EXPECT_EQ(SavedWith(style, entries, {.entries_per_worker = c.run, .threads_from = 2}), single);
  }
}

// A write that fails part way stops the threads: the save fails, and the
// earlier document stays.
TEST(PugiEntryWriter, AWriteThatFailsStopsTheRuns) {
  static std::atomic<int> writes{0};
  platform::FileSystem().write = [](platform::FileHandle file, const char* bytes, std::size_t size) -> std::ptrdiff_t {
    if (writes++ == 3) return -1;
    return platform::SystemFileSystemCalls().write(file, bytes, size);
  };
  TempDir dir;
  const auto path = dir / "target.xml";
  testing::WriteBytes(path, "earlier");
  XmlDocumentHelper document([](std::unique_ptr<DomDocument>* dom) {
    return CreatePugiDocument({.entries_per_worker = 3, .threads_from = 2}, dom);
  });
  const DomWorkPtr held = document.HoldWork();
  const SubtitleList entries = VariedEntries(5000);
  EXPECT_EQ(BuildDocument(document, SubtitleStyle(), entries), S_OK);
  EXPECT_EQ(document.SaveFileW(Wide(path).c_str()), E_FAIL);
  platform::FileSystem() = platform::SystemFileSystemCalls();
  EXPECT_EQ(writes, 4);  // nothing written after the failure
  EXPECT_EQ(testing::ReadBytes(path), "earlier");
}

// The same in a document saved in UTF-8, whose runs are written as they are made.
TEST(PugiEntryWriter, GivesASingleWritersUtf8File) {
  const SubtitleList entries = VariedEntries(500);
  static constexpr EntryField kFields[] = {{"Text", &SubtitleEntry::text}, {"N", &SubtitleEntry::id}};
  const EntryForm form{"E", kFields};
  const auto saved = [&](const EntryWork& work) {
    TempDir dir;
    const auto path = dir / "utf8.xml";
    testing::WriteBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R/>");
    XmlDocumentHelper document([&](std::unique_ptr<DomDocument>* dom) { return CreatePugiDocument(work, dom); });
    const DomWorkPtr held = document.HoldWork();
    if (document.LoadFileW(Wide(path).c_str()) != S_OK) return std::string("not loaded");
    const DomNodePtr root = document.FindRoot("R");
    if (!root || document.WriteEntries(root.get(), form, entries) != S_OK) return std::string("not written");
    if (document.SaveFileW(Wide(path).c_str()) != S_OK) return std::string("not saved");
    return testing::ReadBytes(path);
  };
  const std::string single = saved(kOneWriter);
  EXPECT_EQ(single.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>\r\n<E Text=\"plain words\" N=\"0\"/>", 0), 0u)
      << single.substr(0, 200);
  EXPECT_EQ(saved({.entries_per_worker = 3, .threads_from = 2}), single);
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
