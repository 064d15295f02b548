// What the helper does with the process locale and file permissions on Linux.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/scoped_locale.h"
#include "xml/xml_helper_fixture.h"

namespace orvel::xml {
namespace {

using testing::ScopedLocale;

// Each of the three characters takes two bytes in GBK, so the text needs 6 bytes and a terminator.
TEST_F(XmlHelper, NarrowTextIsMeasuredInBytesOfTheNarrowEncoding) {
  ScopedLocale locale("zh_CN.GBK");
  ASSERT_TRUE(locale.active()) << "test locale zh_CN.GBK missing (LOCPATH)";
  DomNodePtr root = CurrentRoot();
  document_.SetAttributeTextW("v", ORVEL_WIDE("\u4E2D\u6587\u5B57"));
  char narrow[8];
  std::int32_t length = 6;
  // A capacity of 6 holds the text but not its terminator, so the call is refused and length
  // becomes 7; the next call passes that same variable as its capacity and succeeds.
  EXPECT_EQ(document_.GetAttributeTextA("v", narrow, &length), E_INVALIDARG);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(document_.GetAttributeTextA("v", narrow, &length), S_OK);
  EXPECT_STREQ(narrow, "\xD6\xD0\xCE\xC4\xD7\xD6");
  EXPECT_EQ(document_.SetAttributeTextA("n", "\xD6\xD0"), S_OK);
  WideChar wide[4];
  length = 4;
  EXPECT_EQ(document_.GetAttributeTextW("n", wide, &length), S_OK);
  // The two bytes D6 D0 come back as the single unit 4E2D, so the narrow setter decoded them by
  // the locale and not byte by byte.
  EXPECT_EQ(WideString(wide), WideString{0x4E2D});
}

TEST_F(XmlHelper, NumbersIgnoreTheProcessLocale) {
  ScopedLocale locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.active()) << "test locale de_DE.UTF-8 missing (LOCPATH)";
  char printed[8];
  std::snprintf(printed, sizeof printed, "%.1f", 0.5);
  ASSERT_STREQ(printed, "0,5");  // the locale is really in force
  DomNodePtr root = CurrentRoot();
  document_.SetAttributeFloat("f", 0.5f);
  document_.SetAttributeTextA("g", "1.25");
  EXPECT_EQ(AttributeText("f"), "0.5");
  float g = 0;
  EXPECT_EQ(document_.GetAttributeFloat("g", &g), S_OK);
  EXPECT_EQ(g, 1.25f);
}

TEST_F(XmlHelper, ASaveReplacesTheFileAndKeepsItsPermissions) {
  DomNodePtr root = CurrentRoot();
  const auto existing = dir_ / "existing.xml";
  WriteBytes(existing, "earlier document");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
  // took default permissions would show.
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  EXPECT_EQ(document_.SaveFileA(existing.c_str()), S_OK);
  EXPECT_NE(ReadBytes(existing), "earlier document");
  struct stat info;
  ASSERT_EQ(::stat(existing.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The exact listing also shows that the save left no temporary file beside the target.
  EXPECT_EQ(testing::FileNames(dir_.path()), std::vector<std::string>{"existing.xml"});
}

}  // namespace
}  // namespace orvel::xml
