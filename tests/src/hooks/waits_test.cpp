// The job workers' wait on the game's job event, and the render thread's on the vertical blank.
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "qor/system/kernel_state.h"
#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kJobEventHandleAddress = 0x82A8D574;

class WaitsTest : public HookTest {
 protected:
  WaitsTest() {
    guest.Write<uint32_t>(kJobEventHandleAddress,
                          qor::system::kernel_state()->object_table()->Add(job_event));
  }

  // How long one round of a job worker's idle loop takes.
  std::chrono::steady_clock::duration IdleRound() {
    const auto start = std::chrono::steady_clock::now();
    Run("HalvornJobWaitHook");
    return std::chrono::steady_clock::now() - start;
  }

  const std::shared_ptr<qor::system::XEvent> job_event =
      std::make_shared<qor::system::XEvent>(/*manual_reset=*/true);
};

TEST_F(WaitsTest, AnIdleWorkerBlocksUntilItsTimerOrAJob) {
  EXPECT_GE(IdleRound(), 1ms) << "nothing woke the worker before its timer";

  // A round that waits for its timer takes at least 1 ms, so one that ends sooner was woken by
  // something else. The quickest of some rounds is taken: on a busy machine any one round may be
  // kept from running for longer, and under Wine each wait asks a server that other programs keep
  // busy.
  job_event->Set();
  std::vector<std::chrono::steady_clock::duration> rounds(50);
  for (auto& round : rounds) round = IdleRound();
  EXPECT_LT(std::ranges::min(rounds), 1ms) << "a signalled job event ends the waits at once";
  job_event->Reset();
  // Every ninth quick wake-up makes the next round a slice instead; these two end that run.
  IdleRound();
  IdleRound();

  // Only the wake-up can end a round before the worker's timer does.
  std::chrono::steady_clock::duration quickest = 1s;
  for (int round = 0; round < 20 && quickest >= 1ms; ++round) {
    ASSERT_TRUE(Run("HalvornJobWakeOneHook")) << "a queued job wakes one worker itself";
    quickest = std::min(quickest, IdleRound());
  }
  EXPECT_LT(quickest, 1ms) << "and that worker takes the wake-up";
  EXPECT_GE(IdleRound(), 1ms) << "which no other worker sees";

  const test::ScopedFlag pulse("halvorn_job_wake_one", "false");
  EXPECT_FALSE(Run("HalvornJobWakeOneHook")) << "the game pulses its own event";
}

TEST_F(WaitsTest, WithoutSmartWaitsAWorkerOnlySlices) {
  const test::ScopedFlag smart("halvorn_wait_smart", "false");
  std::chrono::steady_clock::duration quickest = 1s;
  for (int round = 0; round < 5; ++round) quickest = std::min(quickest, IdleRound());
  EXPECT_LT(quickest, 1ms) << "a slice spins, or sleeps for less than the timer's wait";
  EXPECT_FALSE(Run("HalvornJobWakeOneHook"));
}

TEST_F(WaitsTest, OnceItsCallbackHasRunAVblankWaitBlocksOnItForAtMost4Ms) {
  const auto poll = [&] {
    c.r3.u64 = 1;
    c.r30.u64 = 2;
    const auto start = std::chrono::steady_clock::now();
    Run("HalvornVblankSleep2Hook");
    return std::chrono::steady_clock::now() - start;
  };
  std::chrono::steady_clock::duration quickest = 1s;
  for (int round = 0; round < 10 && quickest >= 2ms; ++round) {
    Run("HalvornVblankWake2Hook");
    quickest = std::min(quickest, poll());
  }
  EXPECT_LT(quickest, 2ms) << "the callback's signal ends the wait";
  const auto unsignalled = poll();
  EXPECT_GE(unsignalled, 3ms) << "the first wait took the signal";
  EXPECT_LT(unsignalled, 1s);
}

}  // namespace
}  // namespace halvorn
