// The test programs' main: the main thread is ready for hosts before any test.
#include <gtest/gtest.h>

#include "support/test_platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  orvel::testing::ThreadApartment apartment;
  return RUN_ALL_TESTS();
}
