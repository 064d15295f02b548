#include "xml/pugi/entry_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/subtitle_document.h"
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

}  // namespace
}  // namespace orvel::xml::pugi_dom
