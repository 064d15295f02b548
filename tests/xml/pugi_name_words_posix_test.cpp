#include "xml/pugi/name_words.h"

#include <gtest/gtest.h>

#include <string>

namespace orvel::xml::pugi_dom {
namespace {

// A name compares its bytes and terminator only, sixteen at once where the
// held name's buffer goes on, byte by byte where it ends at the terminator.
TEST(NameWords, MatchTheNameHeldWhateverFollowsIt) {
  const char* const names[] = {"I", "Id1234", "PositonX", "Abcdefghijklmno", "Abcdefghijklmnop", "StartTime_and_more"};
  for (const char* const name : names) {
    const NameWords words{std::string_view(name)};
    const std::string text = name;
    const std::string held_forms[] = {text, text.substr(0, text.size() - 1), text + "X", "x" + text.substr(1),
                                      text.substr(0, text.size() - 1) + "Z"};
    for (const std::string& held : held_forms) {
      for (const char after : {'\0', '=', 'X'}) {
        std::string buffer = held + '\0' + std::string(24, after);  // room past the terminator
        SCOPED_TRACE(text + " against " + held);
        EXPECT_EQ(words.Match(buffer.data(), buffer.size(), name), held == text);
        EXPECT_EQ(words.Match(buffer.data(), 0, name), held == text);
      }
    }
  }
}

}  // namespace
}  // namespace orvel::xml::pugi_dom
