// Saves that the file system refuses part way or outright: E_FAIL, the
// earlier document byte for byte, and no temporary file left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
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
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  if (geteuid() != 0) {
    EXPECT_TRUE(SaveFailedCleanly());
    return;
  }
  // Root writes anywhere: the save runs in a child that gives up root first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
        std::_Exit(SaveFailedCleanly() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DiskFaults, APathThatIsADirectoryOrInAMissingOne) {
  EXPECT_EQ(writer_->SaveToFileW(Wide(dir_.path()).c_str()), E_FAIL);
  EXPECT_EQ(writer_->SaveToFileW(Wide(dir_ / "missing" / "x.xml").c_str()), E_FAIL);
  EXPECT_EQ(ReadBytes(target_), kEarlier);
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"target.xml"});
}

}  // namespace
}  // namespace orvel::testing
