// Filling and counting the entry list through the public interfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/hosts.h"
#include "support/test_platform.h"

namespace orvel::testing {
namespace {

TEST(EntryList, FreshHostCountIsFailureAndLeavesTheValue) {
  ParserHost parser = NewParser();
  std::int32_t count = 1234;
  EXPECT_EQ(parser->GetSubtitleCount(&count), E_FAIL);
  // The value set before the call must survive it, so a caller cannot take a failed count for an
  // empty list.
  EXPECT_EQ(count, 1234);
  EXPECT_EQ(parser->GetSubtitleCount(nullptr), E_FAIL);
}

TEST(EntryList, AddSubtitleReturnsTheNewCount) {
  DumperHost dumper = NewDumper();
  EXPECT_EQ(dumper->AddSubtitle(1, ORVEL_WIDE("first"), 0, 1, 0, 0), 1);  // no Begin needed
  // Begin drops the entry added above, so the next addition counts from 1 again.
  EXPECT_EQ(dumper->BeginSubtitleList(10), S_OK);
  EXPECT_EQ(dumper->AddSubtitle(1, ORVEL_WIDE("a"), 0, 1, 0, 0), 1);
  EXPECT_EQ(dumper->AddSubtitle(1, nullptr, 5, 2, 0, 0), 2);  // same id, end before start
  EXPECT_EQ(dumper->AddSubtitle(2, ORVEL_WIDE(""), 0, 0, 0, 0), 3);
}

TEST(EntryList, CallerTextMayChangeRightAfterAdd) {
  DumperHost dumper = NewDumper();
  std::basic_string<OrvelWideChar> text = ORVEL_WIDE("temporary");
  EXPECT_EQ(dumper->AddSubtitle(1, text.c_str(), 0, 1, 0, 0), 1);
  // Growing from 9 to 100 characters can move the buffer, so the pointer given to the first
  // addition may no longer be valid here.
  text.assign(100, 'z');
  EXPECT_EQ(dumper->AddSubtitle(2, text.c_str(), 0, 1, 0, 0), 2);
}

TEST(EntryList, BeginEmptiesTheListForAnyHint) {
  // The list reserves the hint plus three, so -3 is the lowest hint that works: it asks for room
  // for 0 entries.
  for (std::int32_t hint : {10, 0, -3}) {
    SCOPED_TRACE(hint);
    DumperHost dumper = NewDumper();
    dumper->AddSubtitle(1, ORVEL_WIDE("x"), 0, 1, 0, 0);
    EXPECT_EQ(dumper->BeginSubtitleList(hint), S_OK);
    EXPECT_EQ(dumper->AddSubtitle(1, ORVEL_WIDE("y"), 0, 1, 0, 0), 1);
  }
}

// A length error on Linux; on Windows, where no exception leaves the DLL, E_INVALIDARG.
TEST(EntryList, NegativeOrOverflowingRoomIsALengthErrorAndLeavesAnEmptyUsableList) {
  // With three added, -4 gives -1, and 2147483645 gives 2147483648, one more than a 32-bit signed
  // integer holds. The lowest integer is written as a subtraction because 2147483648 is no int
  // literal.
  for (std::int32_t hint : {-4, -2147483647 - 1, 2147483645, 2147483647}) {
    SCOPED_TRACE(hint);
    DumperHost dumper = NewDumper();
    dumper->AddSubtitle(1, ORVEL_WIDE("x"), 0, 1, 0, 0);
    if (!ExceptionsReachCaller()) {
      EXPECT_EQ(dumper->BeginSubtitleList(hint), E_INVALIDARG);
    } else {
      try {
        dumper->BeginSubtitleList(hint);
        // Reached only when Begin returned normally. The failure is not fatal, so the remaining
        // hints still run.
        ADD_FAILURE() << "no exception";
      } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "vector too long");
      }
    }
    // A count of 1 shows two things: the old entry went although Begin failed, and the list still
    // takes entries.
    EXPECT_EQ(dumper->AddSubtitle(1, ORVEL_WIDE("y"), 0, 1, 0, 0), 1);
  }
}

}  // namespace
}  // namespace orvel::testing
