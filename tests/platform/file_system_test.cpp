#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/worker_threads.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace orvel::platform {
namespace {

using testing::TempDir;
using testing::Wide;

// A large file is read in parts on several threads, a megabyte or so each:
// at every size around the parts' edges, the bytes are the file's.
TEST(ReadingWholeFiles, GivesTheFileAtEverySize) {
  TempDir dir;
  const auto path = dir / "whole.bin";
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kMegabyte - 1, 2 * kMegabyte, 5 * kMegabyte + 7}) {
    std::string bytes(size, '\0');
    std::uint32_t state = 7;
    for (char& byte : bytes) {
      state = state * 1664525 + 1013904223;
      byte = static_cast<char>(state >> 24);
    }
    testing::WriteBytes(path, bytes);
    FileBytes read;
    ASSERT_EQ(ReadWholeFile(Wide(path), &read), S_OK) << size;
    EXPECT_TRUE(std::string(read.data.get(), read.size) == bytes) << size;
  }
  FileBytes missing;
  EXPECT_EQ(ReadWholeFile(Wide(dir / "missing.bin"), &missing), E_FAIL);
}

// A part read on a thread of its own that finds the file shorter than it was
// at opening (it changed meanwhile) has the whole file read again.
TEST(ReadingWholeFiles, AFileThatChangedWhileReadInPartsIsReadAgain) {
  if (MostWorkers() < 2) GTEST_SKIP() << "one thread: the file is read in one part";
  TempDir dir;
  const auto path = dir / "changing.bin";
  std::string bytes(5 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  testing::WriteBytes(path, bytes);
  static std::atomic<bool> cut_short;
  cut_short = false;
  FileSystem().read_at = [](FileHandle file, char* into, std::size_t room, std::size_t offset) {
    // Once, past the first part: the end of the file as it was for a moment.
    if (offset >= (std::size_t{1} << 20) && !cut_short.exchange(true)) return std::ptrdiff_t{0};
    return SystemFileSystemCalls().read_at(file, into, room, offset);
  };
  FileBytes read;
  const HRESULT result = ReadWholeFile(Wide(path), &read);
  FileSystem() = SystemFileSystemCalls();
  ASSERT_EQ(result, S_OK);
  EXPECT_TRUE(cut_short);
  EXPECT_TRUE(std::string(read.data.get(), read.size) == bytes);
}

HRESULT SaveText(const std::filesystem::path& target, const std::string& text) {
  return SaveFile(Wide(target), [&](const WideString& path) {
    return WriteWholeFile(path, [&](const WritePiece& write) { write(text); });
  });
}

// A file of several names is rewritten in place: every name sees the new
// content. One the process may not write is refused, as opening it would be.
TEST(SavingFiles, HardLinksStayOneFileAndReadOnlyFilesAreRefused) {
  TempDir dir;
  const auto target = dir / "target.xml", other = dir / "other.xml";
  testing::WriteBytes(target, "earlier");
  std::filesystem::create_hard_link(target, other);
  ASSERT_EQ(SaveText(target, "saved"), S_OK);
  EXPECT_EQ(testing::ReadBytes(other), "saved");
  testing::WriteBytes(other, "still one file");
  EXPECT_EQ(testing::ReadBytes(target), "still one file");
  EXPECT_EQ(testing::FileNames(dir.path()).size(), 2u);

  std::filesystem::remove(other);
  std::filesystem::permissions(
      target,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
  if (!testing::FilePermissionsApply()) GTEST_SKIP() << "the tests may write any file (the rest runs unprivileged)";
  EXPECT_EQ(SaveText(target, "refused"), E_FAIL);
  EXPECT_EQ(testing::ReadBytes(target), "still one file");
  EXPECT_EQ(testing::FileNames(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace orvel::platform
