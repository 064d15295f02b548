/*
 * Checks the conversion between narrow strings and UTF-16 in both directions. The narrow encoding
 * follows the current locale, so each test sets one before it converts anything.
 */
#include "platform/narrow_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_locale.h"

namespace orvel::platform {
namespace {

using testing::ScopedLocale;

TEST(NarrowText, PlainCLocaleMeansUtf8) {
  ScopedLocale locale("C");
  // The bytes C3 A9 are the UTF-8 form of U+00E9.
  EXPECT_EQ(NarrowToWide("caf\xC3\xA9"), (WideString{'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(WideToNarrow(WideString{'c', 'a', 'f', 0xE9}), "caf\xC3\xA9");
}

TEST(NarrowText, DoubleByteLocaleUsesItsCodeset) {
  ScopedLocale locale("zh_CN.GBK");
  ASSERT_TRUE(locale.active()) << "test locale zh_CN.GBK missing (LOCPATH)";
  const WideString chinese = {0x4E2D, 0x6587, 0x5B57};  // three characters, two bytes each
  const std::string gbk = WideToNarrow(chinese);
  EXPECT_EQ(gbk, "\xD6\xD0\xCE\xC4\xD7\xD6");
  EXPECT_EQ(NarrowToWide(gbk), chinese);
}

TEST(NarrowText, CharactersTheCodesetLacksBecomeQuestionMarks) {
  ScopedLocale locale("zh_CN.GBK");
  // Seven units give six characters: the surrogate pair counts as one and becomes a single
  // question mark, and so does the lone surrogate.
  ASSERT_TRUE(locale.active()) << "test locale zh_CN.GBK missing (LOCPATH)";
  // U+0E01 (Thai), a pair for U+1F600, and a lone surrogate: none exists in GBK.
  EXPECT_EQ(WideToNarrow(WideString{'a', 0x0E01, 'b', 0xD83D, 0xDE00, 'c', 0xDC00}), "a?b?c?");
}

TEST(NarrowText, InvalidNarrowBytesBecomeReplacementCharacters) {
  ScopedLocale locale("zh_CN.GBK");
  ASSERT_TRUE(locale.active()) << "test locale zh_CN.GBK missing (LOCPATH)";
  // The literal is split because a b right after \xFF would be read as another hex digit.
  EXPECT_EQ(NarrowToWide("a\xFF"
                         "b"),
            (WideString{'a', 0xFFFD, 'b'}));
  // D6 opens a two-byte character whose second byte is absent.
  EXPECT_EQ(NarrowToWide("a\xD6"), (WideString{'a', 0xFFFD}));  // cut in the middle
}

}  // namespace
}  // namespace orvel::platform
