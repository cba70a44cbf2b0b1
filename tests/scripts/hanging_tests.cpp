// Tests for harness_limits_test to run under the watchdog (tests/support/watchdog.cpp), each picked
// by --gtest_filter: some end, some hang in a wait without a limit.

#include <cstdlib>
#include <future>
#include <thread>

#include "gtest/gtest.h"
#include "tests/support/wait.h"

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

// Begins its death test 2 s before the watchdog ends the program: the child must end then too.
TEST(HangsDeathTest, LateInItsChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::this_thread::sleep_until(test::TestTimeLeft(test::kWatchdogKeptSeconds + 2));
  EXPECT_EXIT(WaitForever(), testing::ExitedWithCode(0), "");
}

}  // namespace
