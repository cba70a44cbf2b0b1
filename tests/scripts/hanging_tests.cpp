// Tests for harness_limits_test to run under the watchdog (tests/support/watchdog.cpp), each picked
// by --gtest_filter: some end, some hang in a wait without a limit.

#include <cstdlib>
#include <future>

#include "gtest/gtest.h"

namespace {

void WaitForever() {
  std::promise<void>().get_future().wait();
}

TEST(Ends, AtOnce) {
  SUCCEED();
}

TEST(Hangs, InAWaitWithoutALimit) {
  WaitForever();
}

// Each death test's child runs the program again, with a watchdog of its own.
TEST(EndsDeathTest, InItsChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(7), testing::ExitedWithCode(7), "");
}

TEST(HangsDeathTest, InItsChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WaitForever(), testing::ExitedWithCode(0), "");
}

}  // namespace
