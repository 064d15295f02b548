/*
 * Checks the entry list by itself, without a host around it. Begin empties it and reserves room,
 * Append adds at the end, and entries are read back by index.
 */
#include "host/subtitle_list.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(SubtitleList, BeginReservesTheHintPlusThreeAndKeepsStorage) {
  SubtitleList list;
  list.Begin(10);
  EXPECT_EQ(list.capacity(), 13u);
  for (int i = 0; i < 13; ++i) list.Append(i, WideString(), 0, 0, 0, 0);
  EXPECT_EQ(list.capacity(), 13u);  // the announced entries never moved the storage
  // Asks for room for 3, less than the 13 already there.
  list.Begin(0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), 13u);  // emptying keeps the room, reserving never shrinks it
  list.Reserve(5);
  EXPECT_EQ(list.capacity(), 13u);
  list.Reserve(20);
  EXPECT_EQ(list.capacity(), 20u);
}

TEST(SubtitleList, AppendKeepsOrderAndValues) {
  SubtitleList list;
  // Equal ids and an end before the start are kept as given, neither merged nor sorted.
  list.Append(7, WideString(ORVEL_WIDE("b")), 9, -1, 0.5f, -0.25f);
  list.Append(7, WideString(ORVEL_WIDE("a")), 1, 2, 1.0f, 2.0f);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.at(0).text, ORVEL_WIDE("b"));
  EXPECT_EQ(list.at(0).end_time, -1);
  EXPECT_EQ(list.at(1).text, ORVEL_WIDE("a"));
  EXPECT_EQ(list.at(1).position_y, 2.0f);
}

}  // namespace
}  // namespace orvel
