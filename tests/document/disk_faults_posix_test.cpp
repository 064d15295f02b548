// Saves that the file system refuses part way or outright: E_FAIL, the
// earlier document byte for byte, and no temporary file left behind. And
// saves that must change nothing but the file's content: links, long names,
// owners, directories that take no new file, FIFOs and devices, files the
// process may not write and files of several names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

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

// What a reader of the FIFO, opened beside the save, finds in it afterwards.
std::string DrainFifo(int reader) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
  return bytes;
}

// A FIFO or a device is written through as a plain write would write it, a
// link to one too, and stays what it was: nothing is renamed over it.
TEST_F(DiskFaults, FifosAndDevicesAreWrittenThroughAndStayWhatTheyWere) {
  DumperHost small = NewDumper();  // its document fits in a FIFO's buffer
  small->AddSubtitle(1, ORVEL_WIDE("one entry"), 0, 1, 0, 0);
  const auto fifo = dir_ / "fifo", fifo_link = dir_ / "fifo-link";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_symlink("fifo", fifo_link);
  for (const auto& path : {fifo, fifo_link}) {
    SCOPED_TRACE(path);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(small->SaveToFileW(Wide(path).c_str()), S_OK);
    EXPECT_EQ(DrainFifo(reader).rfind("\xFF\xFE<\0?\0x\0m\0l\0", 0), 0u);
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }
  // A reader that goes away part way: the save fails, and the host lives on
  // (no SIGPIPE ends it).
  DumperHost large = NewDumper();  // more than a FIFO holds: the save waits for the reader
  for (int i = 0; i < 5000; ++i) large->AddSubtitle(i, ORVEL_WIDE("a line of subtitle text"), i, i + 1, 0, 0);
  const int leaving = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leaving, 0);
  std::thread reader([leaving] {
    char some[1000];
    while (::read(leaving, some, sizeof some) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(leaving);
  });
  EXPECT_EQ(large->SaveToFileW(Wide(fifo).c_str()), E_FAIL);
  reader.join();
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // Nobody reading: it fails at once rather than wait for a reader.
  EXPECT_EQ(small->SaveToFileW(Wide(fifo).c_str()), E_FAIL);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(fifo_link));

  if (geteuid() == 0) {  // a node of its own, as /dev/null is: replacing it would harm nobody
    const auto device = dir_ / "null", device_link = dir_ / "null-link";
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::filesystem::create_symlink("null", device_link);
    for (const auto& path : {device, device_link}) {
      EXPECT_EQ(writer_->SaveToFileW(Wide(path).c_str()), S_OK) << path;
      EXPECT_TRUE(std::filesystem::is_character_file(device)) << path;
    }
  }
  EXPECT_EQ(FileNames(dir_.path()).size(), geteuid() == 0 ? 5u : 3u);  // no temporary file left

  // Standard output, here a pipe: what the save wrote comes out of it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0 || ::dup2(pipe_ends[1], STDOUT_FILENO) < 0) std::_Exit(2);
        ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
        if (small->SaveToFileW(ORVEL_WIDE("/dev/stdout")) != S_OK) std::_Exit(3);
        std::_Exit(DrainFifo(pipe_ends[0]).rfind("\xFF\xFE<\0?\0x\0m\0l\0", 0) == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// A save does not do what a plain write could not: a file the user may not
// write stays as it was, with its owner, though its directory takes new files.
TEST_F(DiskFaults, AFileTheUserMayNotWriteIsRefused) {
  if (geteuid() == 0) ASSERT_EQ(::chown(target_.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);  // anyone may add and rename files here
  const uid_t owner = ::geteuid();
  ExpectWithoutRoot([&] {
    struct stat after;
    return SaveFailedCleanly() && ::stat(target_.c_str(), &after) == 0 && after.st_uid == owner;
  });
}

// Moving a new file over a name of a file with hard links would leave its
// other names with the old content: it is rewritten in place.
TEST_F(DiskFaults, AFileWithOtherHardLinksIsRewrittenInPlace) {
  const auto other = dir_ / "other-name.xml";
  std::filesystem::create_hard_link(target_, other);
  struct stat before, after;
  ASSERT_EQ(::stat(target_.c_str(), &before), 0);
  ASSERT_EQ(writer_->SaveToFileW(Wide(target_).c_str()), S_OK);
  ASSERT_EQ(::stat(target_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_TRUE(SavedDocumentAt(other));
  EXPECT_EQ(ReadBytes(other), ReadBytes(target_));
  EXPECT_EQ(FileNames(dir_.path()).size(), 2u);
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
