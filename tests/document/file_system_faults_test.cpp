// Saves and loads whose file system calls fail, on every platform: the calls
// are replaced one at a time. A save then fails, the earlier document stays
// byte for byte and no temporary file is left; a load reads nothing.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr const char* kEarlier = "the earlier document";

// Puts the platform's calls back, whatever a test replaced.
class FileSystemFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(target_, kEarlier);
    for (int i = 0; i < 100; ++i) entries_.Append(i, WideString(ORVEL_WIDE("a line of subtitle text")), i, i + 1, 0, 0);
  }
  void TearDown() override { FileSystem() = platform::SystemFileSystemCalls(); }

  HRESULT Save() { return SaveSubtitleFile(document_, style_, entries_, Wide(target_).c_str()); }

  testing::TempDir dir_;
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
       [](FileSystemCalls& c) { c.create_file_beside = [](const WideString&, WideString*) { return E_FAIL; }; }, false},
      {"a write that stops half way",
       [](FileSystemCalls& c) {
         c.write_whole_file = [](const WideString& path, const platform::FileContent& content) {
           std::string bytes;
           content([&](std::string_view piece) {
             bytes.append(piece);
             return true;
           });
           platform::SystemFileSystemCalls().write_whole_file(path, [&](const platform::WritePiece& write) {
             write(std::string_view(bytes).substr(0, bytes.size() / 2));
           });
           return E_FAIL;
         };
       },
       true},
      {"a full disk: nothing reaches storage",
       [](FileSystemCalls& c) { c.flush_file = [](const WideString&) { return E_FAIL; }; }, false},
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
  FileSystem().create_file_beside = [](const WideString&, WideString*) { return platform::kDirectoryRefused; };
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
       [](FileSystemCalls& c) {
         c.read_whole_file = [](const WideString&, platform::FileBytes*) { return E_FAIL; };
         c.read_file_in_order = [](const WideString&, const platform::OrderedRead&) { return E_FAIL; };
       }},
      {"a read in order that fails after its first bytes",
       [](FileSystemCalls& c) {
         c.read_file_in_order = [](const WideString& path, const platform::OrderedRead& read) {
           return platform::SystemFileSystemCalls().read_file_in_order(
               path, [&](std::size_t size, const platform::ReadNext& next) {
                 std::size_t given = 0;
                 return read(size, [&](char* into, std::size_t room) -> std::ptrdiff_t {
                   if (given >= 4) return -1;
                   const std::ptrdiff_t got = next(into, std::min<std::size_t>(room, 4 - given));
                   given += got > 0 ? static_cast<std::size_t>(got) : 0;
                   return got;
                 });
               });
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
  FileSystem().read_file_in_order = [](const WideString& path, const platform::OrderedRead& read) {
    return platform::SystemFileSystemCalls().read_file_in_order(
        path, [&](std::size_t, const platform::ReadNext& next) { return read(4, next); });
  };
  SubtitleList loaded;
  EXPECT_EQ(LoadSubtitleFile(document_, style_, loaded, Wide(target_).c_str()), LoadOutcome::kReadWithEntries);
  EXPECT_EQ(loaded.count(), entries_.count());
}

}  // namespace
}  // namespace orvel
