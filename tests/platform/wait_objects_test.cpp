#include "platform/wait_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#endif

#include "platform/threads.h"
#include "tests/support/thread_sleeps.h"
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
  // Read before arming, as `start` is: read after it, a thread that lost the processor in between
  // would find the timer's time all but spent.
  const auto rearmed = std::chrono::steady_clock::now();
  ASSERT_TRUE(timer->Arm(2ms));
  EXPECT_EQ(WaitForAny(std::span(handles).subspan(1)), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - rearmed, 1ms) << "arming again drops a signal";
}

#ifdef __linux__
using test::SleepsOf;

// A waiter woken for a signal that another took goes back to sleep, and the kernel counts that.
TEST(WaitObjectsTest, ASetWakesNoWaiterButTheOneThatTakesIt) {
  constexpr int kWaiters = 4;
  const auto event = WaitEvent::Create(/*manual_reset=*/false);
  const auto stop = WaitEvent::Create(/*manual_reset=*/true);
  ASSERT_TRUE(event && stop);
  std::atomic<int> woken = 0;
  std::vector<std::atomic<pid_t>> threads(kWaiters);
  std::vector<std::jthread> waiters;
  // Ends the waits before the threads are joined, also after a failed assertion.
  const struct Stop {
    WaitEvent& event;
    ~Stop() { event.Set(); }
  } stop_waiters{*stop};
  for (std::atomic<pid_t>& thread : threads) {
    waiters.emplace_back([&] {
      thread = gettid();
      const WaitHandle handles[] = {event->handle(), stop->handle()};
      while (WaitForAny(handles) == 0) ++woken;
    });
  }
  const auto all_asleep = [&] {
    return std::ranges::all_of(threads, [](const std::atomic<pid_t>& thread) {
      return thread != 0 && SleepsOf(thread).asleep;
    });
  };
  const auto sleeps = [&] {
    long total = 0;
    for (const std::atomic<pid_t>& thread : threads) total += SleepsOf(thread).count;
    return total;
  };
  // After a few rounds every sleep of a waiter is one in the wait itself.
  for (int expected = 1; expected <= kWaiters; ++expected) {
    event->Set();
    ASSERT_TRUE(test::Eventually([&] { return woken == expected; }));
  }
  ASSERT_TRUE(test::Eventually(all_asleep));
  const long before = sleeps();

  event->Set();
  ASSERT_TRUE(test::Eventually([&] { return woken == kWaiters + 1; }));
  ASSERT_TRUE(test::Eventually(all_asleep));
  EXPECT_EQ(sleeps() - before, 1) << "other waiters were woken and slept again";
}
// Pins the calling thread to `cpu`, and gives its own set back at the end.
class PinnedThread {
 public:
  explicit PinnedThread(int cpu) {
    sched_getaffinity(0, sizeof own_, &own_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  PinnedThread(const PinnedThread&) = delete;
  ~PinnedThread() { sched_setaffinity(0, sizeof own_, &own_); }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t own_;
  bool pinned_ = false;
};

// The kernel wakes one waiter for an automatic event's signal. When that waiter takes another
// handle's signal instead, the event's must go on to the next waiter rather than stay unseen.
TEST(WaitObjectsTest, AnEventsSignalLeftByTheWaiterWokenForItWakesAnother) {
  const auto event = WaitEvent::Create(/*manual_reset=*/false);
  const auto manual = WaitEvent::Create(/*manual_reset=*/true);
  ASSERT_TRUE(event && manual);
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &cpus)) ++cpu;
  // The first waiter shares this thread's processor at idle priority, so that it mostly runs only
  // once both signals are given: woken for the event, it finds the manual one first. When it runs
  // between the two, it rightly takes the event's signal, and the round is run again.
  const PinnedThread pinned(cpu);
  ASSERT_TRUE(pinned.pinned());
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    event->Reset();
    manual->Reset();
    std::atomic<pid_t> first_tid = 0, second_tid = 0;
    std::atomic<bool> idle = false;
    std::optional<size_t> first_took, second_took;
    std::atomic<bool> first_done = false, second_done = false;
    std::jthread first, second;
    // Ends both waits before their threads are joined, also after a failed assertion.
    const struct Release {
      WaitEvent& manual;
      WaitEvent& event;
      const std::jthread& second;
      const std::atomic<bool>& second_done;
      ~Release() {
        manual.Set();
        while (second.joinable() && !second_done) {
          event.Set();
          std::this_thread::sleep_for(1ms);
        }
      }
    } release{*manual, *event, second, second_done};
    first = std::jthread([&] {
      const sched_param param{};
      idle = pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
      const PinnedThread pinned(cpu);
      first_tid = gettid();
      const WaitHandle handles[] = {manual->handle(), event->handle()};
      first_took = WaitForAny(handles);
      first_done = true;
    });
    ASSERT_TRUE(test::Eventually([&] { return first_tid != 0 && SleepsOf(first_tid).asleep; }));
    ASSERT_TRUE(idle) << "no idle priority to be had";
    // Registered after the first, so the kernel wakes the first for the event.
    second = std::jthread([&] {
      second_tid = gettid();
      const WaitHandle handles[] = {event->handle()};
      second_took = WaitForAny(handles);
      second_done = true;
    });
    ASSERT_TRUE(test::Eventually([&] { return second_tid != 0 && SleepsOf(second_tid).asleep; }));

    event->Set();
    manual->Set();
    ASSERT_TRUE(test::Eventually([&] { return first_done.load(); }));
    if (first_took == 1u) continue;
    EXPECT_EQ(first_took, 0u) << "the first signalled handle answers";
    EXPECT_TRUE(test::Eventually([&] { return second_done.load(); }))
        << "the event's signal was left with a sleeping waiter";
    EXPECT_EQ(second_took, 0u);
    EXPECT_FALSE(event->Wait(0ms)) << "the signal was taken once";
    return;
  }
  FAIL() << "in each of " << kRounds << " rounds the first waiter answered with the event, "
         << "though the manual event, its first handle, was signalled too unless it ran between";
}
#endif

// A thread keeps what it waited on; a new object may have the old one's descriptor and address.
TEST(WaitObjectsTest, AWaitOnANewObjectInPlaceOfADestroyedOneSeesItsSignal) {
  const auto timer = WaitTimer::Create();
  ASSERT_TRUE(timer);
  for (int round = 0; round < 3; ++round) {
    const auto event = WaitEvent::Create(/*manual_reset=*/round % 2 == 1);
    ASSERT_TRUE(event && timer->Arm(2s));
    event->Set();
    const WaitHandle handles[] = {event->handle(), timer->handle()};
    EXPECT_EQ(WaitForAny(handles), 0u) << "round " << round;
  }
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
