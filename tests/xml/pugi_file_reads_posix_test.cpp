// The backend's reads of a document's file, through the platform's table of
// calls: a large file in parts on the load's workers, read again whole when a
// part comes back short.
#include "xml/pugi/file_reads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/worker_threads.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace orvel::xml::pugi_dom {
namespace {

using platform::FileBytes;
using platform::FileHandle;
using platform::FileSystem;
using platform::SystemFileSystemCalls;
using testing::TempDir;
using testing::Wide;

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 7;
  for (char& byte : bytes) {
    state = state * 1664525 + 1013904223;
    byte = static_cast<char>(state >> 24 | 1);  // never 0: a gap left unread shows
  }
  return bytes;
}

// At every size around the parts' edges, the bytes are the file's.
TEST(ReadingWholeFiles, GivesTheFileAtEverySize) {
  TempDir dir;
  const auto path = dir / "whole.bin";
  platform::WorkerPool workers;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kBytesPerReader - 1, 2 * kBytesPerReader, 5 * kBytesPerReader + 7}) {
    const std::string bytes = Bytes(size);
    testing::WriteBytes(path, bytes);
    FileBytes read;
    ASSERT_EQ(ReadWholeFile(Wide(path), &read, workers), S_OK) << size;
    EXPECT_TRUE(std::string(read.data.get(), read.size) == bytes) << size;
  }
  FileBytes missing;
  EXPECT_EQ(ReadWholeFile(Wide(dir / "missing.bin"), &missing, workers), E_FAIL);
}

// What the replaced read does at an offset past the first part.
enum class Past { kEndsOnce, kFailsOnce, kFailsAlways };
std::atomic<Past> past_first_part;
std::atomic<bool> struck;
std::mutex readers_mutex;
std::set<std::thread::id> readers;

std::ptrdiff_t FaultyReadAt(FileHandle file, char* into, std::size_t room, std::size_t offset) {
  {
    const std::lock_guard<std::mutex> lock(readers_mutex);
    readers.insert(std::this_thread::get_id());
  }
  if (offset >= kBytesPerReader) {
    switch (past_first_part.load()) {
      case Past::kEndsOnce:  // the end of the file as it was for a moment
        if (!struck.exchange(true)) return 0;
        break;
      case Past::kFailsOnce:
        if (!struck.exchange(true)) return -1;
        break;
      case Past::kFailsAlways:
        struck = true;
        return -1;
    }
  }
  return SystemFileSystemCalls().read_at(file, into, room, offset);
}

// A part that finds the file shorter than it was at opening (it changed
// meanwhile), or whose read fails, has the whole file read again on the
// calling thread; a read that fails there too fails the whole.
TEST(ReadingWholeFiles, APartThatComesBackShortHasTheFileReadAgain) {
  if (platform::MostWorkers() < 2) GTEST_SKIP() << "one thread: the file is read in one part";
  TempDir dir;
  const auto path = dir / "changing.bin";
  const std::string bytes = Bytes(5 * kBytesPerReader);
  testing::WriteBytes(path, bytes);
  const struct {
    Past past;
    HRESULT result;
  } cases[] = {{Past::kEndsOnce, S_OK}, {Past::kFailsOnce, S_OK}, {Past::kFailsAlways, E_FAIL}};
  platform::WorkerPool workers;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.past));
    past_first_part = c.past;
    struck = false;
    readers.clear();
    FileSystem().read_at = FaultyReadAt;
    FileBytes read;
    const HRESULT result = ReadWholeFile(Wide(path), &read, workers);
    FileSystem() = SystemFileSystemCalls();
    EXPECT_TRUE(struck);
    EXPECT_GT(readers.size(), 1u);  // the parts were read on several threads
    ASSERT_EQ(result, c.result);
    if (result == S_OK) {
      EXPECT_TRUE(std::string(read.data.get(), read.size) == bytes);
    }
  }
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
