#include "platform/narrow_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace orvel::platform {
namespace {

// The narrow encoding is the ANSI code page; the tests expect the Western one.
class NarrowText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1252";
  }
};

TEST_F(NarrowText, AnsiCodePageConvertsBothWays) {
  EXPECT_EQ(NarrowToWide("caf\xE9"), L"caf\u00E9");
  EXPECT_EQ(WideToNarrow(L"caf\u00E9"), "caf\xE9");
  EXPECT_EQ(NarrowToWide(""), L"");
}

TEST_F(NarrowText, CharactersTheCodePageLacksBecomeQuestionMarks) { EXPECT_EQ(WideToNarrow(L"a\u4E2Db"), "a?b"); }

}  // namespace
}  // namespace orvel::platform
