#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace orvel::platform {
namespace {

using testing::TempDir;
using testing::Wide;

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
