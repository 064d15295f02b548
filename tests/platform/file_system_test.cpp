#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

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

}  // namespace
}  // namespace orvel::platform
