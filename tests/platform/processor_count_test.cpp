#include "platform/processor_count.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>

namespace orvel::platform {
namespace {

TEST(ProcessorCount, QuotaTextsGiveProcessorsRoundedUp) {
  const struct {
    std::string_view text;
    std::size_t processors;
  } cases[] = {
      {"max 100000", 0},
      {"max 100000\n", 0},
      {"200000 100000", 2},
      {"200000 100000\n", 2},
      {"150000 100000", 2},
      {"50000 100000", 1},
      {"1000 100000", 1},
      {"400000 50000", 8},
      {"100000 0", 0},
      {"0 100000", 0},
      {"", 0},
      {"max", 0},
      {"200000", 0},
      {"200000  100000", 0},
      {"-1 100000", 0},
      {"200000 100000 x", 0},
      {"99999999999999999999 1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcessorsInQuota(c.text), c.processors) << '"' << c.text << '"';
}

TEST(ProcessorCount, UsableProcessorsAreAtLeastOneAndNoMoreThanTheMachineHas) {
  const std::size_t usable = UsableProcessors();
  EXPECT_GE(usable, 1u);
  if (std::thread::hardware_concurrency() != 0) {
    EXPECT_LE(usable, std::thread::hardware_concurrency());
  }
}

}  // namespace
}  // namespace orvel::platform
