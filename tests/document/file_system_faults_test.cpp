// Saves and loads whose file system calls fail, on every platform: the calls
// are replaced one at a time. A save then fails, the earlier document stays
// byte for byte and no temporary file is left; a load reads nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "document/subtitle_file.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace orvel {
namespace {

using platform::FileSystem;
using platform::FileSystemCalls;
using testing::FileNames;
using testing::ReadBytes;
using testing::Wide;
using testing::WriteBytes;

// Drives SaveSubtitleFile and LoadSubtitleFile directly, without a host, while single file system
// calls are swapped for failing ones. FileSystem() gives access to a table of calls that the code
// under test also uses, so assigning to a member changes the next save or load.
// SystemFileSystemCalls() supplies the real calls, both for restoring the table and for wrappers
// that pass work on. The tests compare the target's bytes with this text to see whether a save
// touched it.
constexpr const char* kEarlier = "the earlier document";

// Calls a fault has let through, for faults that strike after the first.
std::atomic<int> calls_made{0};

// Puts the platform's calls back, whatever a test replaced.
class FileSystemFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(target_, kEarlier);
    for (int i = 0; i < 100; ++i) entries_.Append(i, WideString(ORVEL_WIDE("a line of subtitle text")), i, i + 1, 0, 0);
  }
  // The table outlives the fixture, so a replacement left in it would make later tests in the same
  // process fail.
  void TearDown() override { FileSystem() = platform::SystemFileSystemCalls(); }

  HRESULT Save() { return SaveSubtitleFile(document_, style_, entries_, Wide(target_).c_str()); }

  testing::TempDir dir_;
  // Must stay below `dir_`, as members are initialised in the order of their declaration and this
  // one is built from the directory.
  std::filesystem::path target_ = dir_ / "target.xml";
  xml::XmlDocumentHelper document_;
  SubtitleStyle style_;
  SubtitleList entries_;
};

TEST_F(FileSystemFaults, EachFailingCallFailsTheSaveAndKeepsTheEarlierDocument) {
  const struct {
    const char* what;
    void (*fault)(FileSystemCalls& calls);
    bool portable_dom_only;  // the platform DOM writes its file itself
  } cases[] = {
      {"no file beside the target",
       [](FileSystemCalls& c) { c.create_new_file = [](const WideString&) { return platform::Creation::kFailed; }; },
       false},
      {"no file opens to be written",
       [](FileSystemCalls& c) { c.open_to_write = [](const WideString&, bool) { return platform::kNoFile; }; }, false},
      {"a write that stops half way",
       [](FileSystemCalls& c) {
         calls_made = 0;
         c.write = [](platform::FileHandle file, const char* bytes, std::size_t size) -> std::ptrdiff_t {
           if (calls_made++ > 0) return -1;
           return platform::SystemFileSystemCalls().write(file, bytes, size / 2);
         };
       },
       true},
      {"a full disk: nothing reaches storage",
       [](FileSystemCalls& c) { c.flush = [](platform::FileHandle) { return false; }; }, false},
      {"a close that reports a write failed late",
       [](FileSystemCalls& c) {
         c.close = [](platform::FileHandle file) {
           platform::SystemFileSystemCalls().close(file);
           return false;
         };
       },
       false},
      {"a failing rename",
       [](FileSystemCalls& c) { c.move_file_over = [](const WideString&, const WideString&) { return E_FAIL; }; },
       false},
      {"a target that cannot be resolved",
       [](FileSystemCalls& c) { c.resolve_save_target = [](const WideString&, WideString*) { return E_FAIL; }; },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.portable_dom_only && !testing::UsesPortableDom()) continue;
    c.fault(FileSystem());
    EXPECT_EQ(Save(), E_FAIL);
    EXPECT_EQ(ReadBytes(target_), kEarlier);
    EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
    FileSystem() = platform::SystemFileSystemCalls();
    EXPECT_EQ(Save(), S_OK);  // and then it works
    WriteBytes(target_, kEarlier);
  }
}

TEST_F(FileSystemFaults, ARefusedDirectoryOverwritesOnlyAWritableFile) {
  FileSystem().create_new_file = [](const WideString&) { return platform::Creation::kRefused; };
  for (const auto kind : {platform::SaveTarget::kRefused, platform::SaveTarget::kNew}) {
    FileSystem().inspect_save_target = kind == platform::SaveTarget::kNew
                                           ? [](const WideString&) { return platform::SaveTarget::kNew; }
                                           : [](const WideString&) { return platform::SaveTarget::kRefused; };
    EXPECT_EQ(Save(), E_FAIL);
    EXPECT_EQ(ReadBytes(target_), kEarlier);
  }
  FileSystem().inspect_save_target = [](const WideString&) { return platform::SaveTarget::kFile; };
  EXPECT_EQ(Save(), S_OK);
  EXPECT_NE(ReadBytes(target_), kEarlier);
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
}

TEST_F(FileSystemFaults, AFileThatCannotBeReadLoadsNothing) {
  ASSERT_EQ(Save(), S_OK);
  if (!testing::UsesPortableDom()) GTEST_SKIP() << "the platform DOM reads its file itself";
  const struct {
    const char* what;
    void (*fault)(FileSystemCalls& calls);
  } cases[] = {
      {"no read opens it",
       [](FileSystemCalls& c) { c.open_to_read = [](const WideString&, std::size_t*) { return platform::kNoFile; }; }},
      {"a read that fails after the first bytes",
       [](FileSystemCalls& c) {
         calls_made = 0;
         c.read_at = [](platform::FileHandle file, char* into, std::size_t room, std::size_t offset) {
           if (calls_made++ > 0) return std::ptrdiff_t{-1};
           return platform::SystemFileSystemCalls().read_at(file, into, std::min<std::size_t>(room, 4), offset);
         };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileSystem() = platform::SystemFileSystemCalls();
    c.fault(FileSystem());
    SubtitleList loaded;
    EXPECT_EQ(LoadSubtitleFile(document_, style_, loaded, Wide(target_).c_str()), LoadOutcome::kNothingRead);
    EXPECT_TRUE(loaded.empty());
  }
}

// A file longer than the system said at opening, as one still being written
// is, is read to its end.
TEST_F(FileSystemFaults, AFileThatGrewSinceItWasOpenedLoadsWhole) {
  ASSERT_EQ(Save(), S_OK);
  if (!testing::UsesPortableDom()) GTEST_SKIP() << "the platform DOM reads its file itself";
  FileSystem().open_to_read = [](const WideString& path, std::size_t* size) {
    const platform::FileHandle file = platform::SystemFileSystemCalls().open_to_read(path, size);
    *size = 4;
    return file;
  };
  SubtitleList loaded;
  EXPECT_EQ(LoadSubtitleFile(document_, style_, loaded, Wide(target_).c_str()), LoadOutcome::kReadWithEntries);
  EXPECT_EQ(loaded.count(), entries_.count());
}

}  // namespace
}  // namespace orvel
