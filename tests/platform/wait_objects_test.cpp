#include "platform/wait_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/threads.h"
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

// The job wait keeps each thread's timer in such a slot, and its end closes the timer.
TEST(ThreadExitSlotTest, EachThreadsValueIsHandedOverWhenThatThreadEnds) {
  static std::atomic<int> ended = 0;
  static const ThreadExitSlot slot([](void* value) { ended += *static_cast<int*>(value); });
  ASSERT_TRUE(slot.valid());
  int first = 1, second = 10;
  std::thread([&] {
    EXPECT_EQ(slot.Get(), nullptr) << "a new thread has no value";
    slot.Set(&first);
    EXPECT_EQ(slot.Get(), &first);
  }).join();
  EXPECT_EQ(ended, 1);
  std::thread([&] { slot.Set(&second); }).join();
  std::thread([] {}).join();
  EXPECT_EQ(ended, 11) << "a thread that set nothing hands nothing over";
  EXPECT_EQ(slot.Get(), nullptr) << "each thread has its own value";
}

}  // namespace
}  // namespace platform
