#include "platform/wait_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(WaitObjectsTest, AnAutomaticEventWakesOneWaiterForEachSet) {
  const auto event = WaitEvent::Create(/*manual_reset=*/false);
  ASSERT_TRUE(event);
  std::atomic<int> woken = 0;
  std::vector<std::jthread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      const WaitHandle handles[] = {event->handle()};
      if (WaitForAny(handles) == 0) ++woken;
    });
  }
  for (int expected = 1; expected <= 3; ++expected) {
    event->Set();
    ASSERT_TRUE(test::Eventually([&] { return woken == expected; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(woken, expected) << "one Set woke more than one waiter";
  }
}

TEST(WaitObjectsTest, AManualEventStaysSignalledUntilReset) {
  const auto event = WaitEvent::Create(/*manual_reset=*/true);
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->Wait(0ms));
  event->Set();
  EXPECT_TRUE(event->Wait(0ms) && event->Wait(1ms));
  event->Reset();
  EXPECT_FALSE(event->Wait(2ms));
}

TEST(WaitObjectsTest, AnArmedTimerEndsAWaitAndTheFirstSignalledHandleIsNamed) {
  const auto event = WaitEvent::Create(/*manual_reset=*/false);
  const auto timer = WaitTimer::Create();
  ASSERT_TRUE(event && timer);
  const WaitHandle handles[] = {event->handle(), timer->handle()};

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(timer->Arm(2ms));
  EXPECT_EQ(WaitForAny(handles), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1ms);

  ASSERT_TRUE(timer->Arm(0ms));
  event->Set();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(WaitForAny(handles), 0u);
  EXPECT_EQ(WaitForAny(handles), 1u) << "the event's signal was taken, the timer's was left";

  ASSERT_TRUE(timer->Arm(0ms));
  std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(timer->Arm(2ms));
  const auto rearmed = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForAny(std::span(handles).subspan(1)), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - rearmed, 1ms) << "arming again drops a signal";
}

}  // namespace
}  // namespace platform
