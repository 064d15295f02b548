// Where Wine's DOM differs from the platform DOM the library is written for.
// A test that meets one checks everything else first, then reports a skip
// that names the difference, so that nothing passes silently.
#pragma once

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace orvel::testing {

inline constexpr const char* kWineSavesUtf8 =
    "Wine's DOM ignores the declaration's encoding pseudo-attribute, saves UTF-8 without a "
    "byte order mark, and writes the CR LF text nodes as LF";
inline constexpr const char* kWineAcceptsSecondRoot = "Wine's DOM appends a second root element to a document";
inline constexpr const char* kWineMovesReplacedAttribute =
    "Wine's DOM moves an attribute that setNamedItem replaces to the end";
inline constexpr const char* kWineEndsUtf16AtALoneSurrogate =
    "Wine's DOM takes a lone high surrogate as the last unit of a UTF-16 file for the file's end";
inline constexpr const char* kWineLetsTheMarkOverrideTheDeclaration =
    "Wine's DOM reads a file with a UTF-8 byte order mark that declares another encoding as UTF-8";

}  // namespace orvel::testing

#define ORVEL_SKIP_ON_WINE(difference)                                        \
  do {                                                                        \
    if (::orvel::testing::RunningUnderWine()) {                               \
      GTEST_SKIP() << "Wine differs from the platform DOM: " << (difference); \
    }                                                                         \
  } while (false)
