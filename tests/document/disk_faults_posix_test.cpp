// Saves that the file system refuses part way or outright: E_FAIL, the
// earlier document byte for byte, and no temporary file left behind. And
// saves that must change nothing but the file's content: links, long names,
// owners, directories that take no new file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/hosts.h"
#include "support/temp_dir.h"

namespace orvel::testing {
namespace {

constexpr const char* kEarlier = "the earlier document";

class DiskFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(target_, kEarlier);
    for (int i = 0; i < 200; ++i) writer_->AddSubtitle(i, ORVEL_WIDE("a line of subtitle text"), i, i + 1, 0, 0);
  }

  // The save failed and left nothing behind but the earlier document.
  bool SaveFailedCleanly() {
    return writer_->SaveToFileW(Wide(target_).c_str()) == E_FAIL && ReadBytes(target_) == kEarlier &&
           FileNames(dir_.path()) == std::vector<std::string>{"target.xml"};
  }

  bool SavedDocumentAt(const std::filesystem::path& path) {
    return ReadBytes(path).rfind("\xFF\xFE<\0?\0x\0m\0l\0", 0) == 0;  // UTF-16 with its byte order mark
  }

  // Runs `body` as an unprivileged user where the test runs as root, so that
  // permissions apply; its exit code 0 passes.
  void ExpectWithoutRoot(const std::function<bool()>& body) {
    if (geteuid() != 0) {
      EXPECT_TRUE(body());
      return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
          std::_Exit(body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }

  TempDir dir_;
  std::filesystem::path target_ = dir_ / "target.xml";
  DumperHost writer_ = NewDumper();
};

TEST_F(DiskFaults, AWriteThatFailsPartWay) {
  // A file-size limit below the document's size makes the write stop half done.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool clean = SaveFailedCleanly();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(clean);
  EXPECT_EQ(writer_->SaveToFileW(Wide(target_).c_str()), S_OK);  // and then it works
}

TEST_F(DiskFaults, AReadOnlyDirectory) {
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  ExpectWithoutRoot([&] { return SaveFailedCleanly(); });
}

TEST_F(DiskFaults, AWritableFileInAReadOnlyDirectoryIsOverwrittenInPlace) {
  ASSERT_EQ(::chmod(target_.c_str(), 0666), 0);      // anyone may write the file
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);  // nobody may add one beside it
  ExpectWithoutRoot([&] {
    return writer_->SaveToFileW(Wide(target_).c_str()) == S_OK && SavedDocumentAt(target_) &&
           FileNames(dir_.path()) == std::vector<std::string>{"target.xml"};
  });
}

TEST_F(DiskFaults, APathThatIsADirectoryOrInAMissingOne) {
  EXPECT_EQ(writer_->SaveToFileW(Wide(dir_.path()).c_str()), E_FAIL);
  EXPECT_EQ(writer_->SaveToFileW(Wide(dir_ / "missing" / "x.xml").c_str()), E_FAIL);
  EXPECT_EQ(ReadBytes(target_), kEarlier);
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
}

TEST_F(DiskFaults, ASymbolicLinkStaysALinkToTheSavedFile) {
  std::filesystem::create_directory(dir_ / "real");
  WriteBytes(dir_ / "real" / "doc.xml", kEarlier);
  std::filesystem::create_symlink("real/doc.xml", dir_ / "link.xml");
  std::filesystem::create_symlink("link.xml", dir_ / "link-to-link.xml");
  std::filesystem::create_symlink("real/new.xml", dir_ / "dangling.xml");
  for (const char* link : {"link.xml", "link-to-link.xml", "dangling.xml"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(writer_->SaveToFileW(Wide(dir_ / link).c_str()), S_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / link));
  }
  EXPECT_TRUE(SavedDocumentAt(dir_ / "real" / "doc.xml"));
  EXPECT_TRUE(SavedDocumentAt(dir_ / "real" / "new.xml"));
  EXPECT_EQ(FileNames(dir_ / "real").size(), 2u);  // no temporary file left
}

TEST_F(DiskFaults, ANameNearTheSystemLimit) {
  const auto longest = dir_ / (std::string(250, 'n') + ".xml");
  EXPECT_EQ(writer_->SaveToFileW(Wide(longest).c_str()), S_OK);
  EXPECT_TRUE(SavedDocumentAt(longest));
  EXPECT_EQ(FileNames(dir_.path()).size(), 2u);
}

TEST_F(DiskFaults, OwnerGroupAndModeAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  ASSERT_EQ(::chown(target_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  ASSERT_EQ(writer_->SaveToFileW(Wide(target_).c_str()), S_OK);
  struct stat saved;
  ASSERT_EQ(::stat(target_.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, 65534u);
  EXPECT_EQ(saved.st_gid, 65534u);
  EXPECT_EQ(saved.st_mode & 07777, 0640u);
}

TEST_F(DiskFaults, ANarrowPathTheLocaleCannotReadOpensNothing) {
  // In a UTF-8 (or plain C) locale a lone \xE9 is no text: it names no file.
  const std::string invalid = (dir_ / "caf\xE9.xml").string();
  EXPECT_EQ(writer_->SaveToFileA(invalid.c_str()), E_FAIL);
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
  ParserHost reader = NewParser();
  WriteBytes(dir_ / "caf\xEF\xBF\xBD.xml", "not even looked at");  // what a lossy conversion would open
  EXPECT_EQ(reader->LoadFromFileA(invalid.c_str()), E_FAIL);
}

}  // namespace
}  // namespace orvel::testing
