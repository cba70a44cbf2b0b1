#include "src/hooks/thread_waits.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "platform/threads.h"
#include "platform/wait_objects.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/clock.h"
#include "src/hooks/frame_rate.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using qor::system::XObject;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

QOR_DEFINE_INT32(halvorn_wait_sleep_us, 200, "Halvorn",
                 "Game threads waiting for work: sleep this many microseconds per check once the "
                 "wait is longer than halvorn_wait_spin_us (0 = busy wait, as on the console)");
QOR_DEFINE_INT32(halvorn_wait_spin_us, 100, "Halvorn",
                 "Game threads waiting for work: busy-wait this long before sleeping");
QOR_DEFINE_BOOL(halvorn_job_wake_one, true, "Halvorn",
                "With halvorn_wait_smart, a job queued wakes one waiting job worker (an auto-reset "
                "event set) instead of pulsing the game's manual-reset event, which woke all three "
                "for each job: two of them found it taken and slept again (false = the game's "
                "pulse)");
QOR_DEFINE_BOOL(halvorn_wait_smart, true, "Halvorn",
                "Job workers block on the game's job event, the main thread waits for its jobs "
                "without taking the queue's lock, the render thread sleeps until shortly before "
                "the vertical blank (false = every wait sleeps in slices of "
                "halvorn_wait_sleep_us)");

constexpr uint32_t kJobEventHandleAddress = 0x82A8D574;
constexpr uint32_t kJobWordsOffset = 20;
constexpr auto kLongestJobWait = 1ms;
constexpr auto kLongestJobSpin = 20us;
// An event that stays signalled ends every wait at once, and the worker would spin again.
constexpr auto kQuickWake = 5us;
constexpr int kMostQuickWakes = 8;

bool WaitsAreSmart() {
  return QOR_FLAG(halvorn_wait_smart) && QOR_FLAG(halvorn_wait_sleep_us) > 0;
}

// One polling loop on one thread.
class SlicedWait {
 public:
  void Slice() {
    const microseconds sleep(QOR_FLAG(halvorn_wait_sleep_us));
    if (sleep <= 0us) return;
    const Clock::time_point now = Clock::now();
    if (now - last_round_ > kGapBetweenWaits) start_ = now;
    last_round_ = now;
    if (now - start_ < microseconds(QOR_FLAG(halvorn_wait_spin_us))) {
      platform::CpuPause();
    } else {
      PreciseSleep(sleep);
      NoteSleep();
    }
  }

  // Time spent asleep does not begin a new wait.
  void NoteSleep() { last_round_ = Clock::now(); }

 private:
  static constexpr auto kGapBetweenWaits = 1ms;

  Clock::time_point start_;
  Clock::time_point last_round_;
};

// A queued job sets it to wake exactly one worker, where the game's pulse wakes them all. Null
// when the system could not make it.
platform::WaitEvent* WakeOneEvent() {
  static const std::unique_ptr<platform::WaitEvent> event =
      platform::WaitEvent::Create(/*manual_reset=*/false);
  return event.get();
}

// This thread's timer, which ends a job wait; null when the system could not make one. The
// thread-exit callback closes it when the thread ends.
platform::WaitTimer* JobWaitTimer() {
  static const platform::ThreadExitSlot timers(
      [](void* timer) { delete static_cast<platform::WaitTimer*>(timer); });
  auto* timer = static_cast<platform::WaitTimer*>(timers.Get());
  if (!timer && timers.valid()) {
    timer = platform::WaitTimer::Create().release();
    timers.Set(timer);
  }
  return timer;
}

// False when the worker should take a slice instead.
bool WaitForJob() {
  thread_local int quick_wakes = 0;
  const auto guest = qor::GuestView::Current();
  if (!guest || !WaitsAreSmart()) return false;
  if (quick_wakes >= kMostQuickWakes) {
    quick_wakes = 0;
    return false;
  }
  const auto job_event = qor::system::kernel_state()->object_table()->LookupObject(
      guest->Read<uint32_t>(kJobEventHandleAddress), false);
  if (!job_event || job_event->type() != XObject::Type::kEvent) return false;
  const platform::WaitHandle job_handle = job_event->native_handle();
  if (!job_handle) return false;
  platform::WaitTimer* const timer = JobWaitTimer();
  if (!timer || !timer->Arm(kLongestJobWait)) return false;

  // The lowest signalled index answers and takes only its own signal: a wake-up that comes with
  // the timer stays set for the next worker that waits.
  platform::WaitHandle handles[3] = {job_handle, timer->handle()};
  size_t count = 2;
  if (platform::WaitEvent* const wake_one = WakeOneEvent()) handles[count++] = wake_one->handle();
  const Clock::time_point start = Clock::now();
  const auto woken_by = platform::WaitForAny(std::span(handles, count));
  quick_wakes = woken_by == 0 && Clock::now() - start < kQuickWake ? quick_wakes + 1 : 0;
  return woken_by.has_value();
}

// Set by one of the game's vertical-blank callbacks.
struct VblankSignal {
  void Raise() {
    armed = true;
    if (event) event->Set();
  }

  const std::unique_ptr<platform::WaitEvent> event =
      platform::WaitEvent::Create(/*manual_reset=*/false);
  std::atomic<bool> armed = false;  // The callback has run, so it can be counted on.
};

VblankSignal first_vblank_signal, second_vblank_signal;

// One loop's wait for the vertical blank. Until its callback has run, it predicts the blank from
// the last one that it saw happen.
class VblankWait {
 public:
  void Poll(uint64_t count, uint64_t target, VblankSignal& signal) {
    const Clock::time_point now = Now();
    if (count != last_count_ && now - last_poll_ < kExactPoll) {
      edge_count_ = count;
      edge_time_ = now;
    }
    last_count_ = count;
    last_poll_ = now;
    if (count >= target) return;

    if (WaitsAreSmart() && Sleep(target, now, signal)) {
      slices_.NoteSleep();
    } else {
      slices_.Slice();
    }
    last_poll_ = Now();
  }

 private:
  static constexpr auto kExactPoll = 500us;
  static constexpr auto kLongestEventWait = 4ms;
  static constexpr uint64_t kFarthestTarget = 4;
  static constexpr int kEdgeLifetimeInPeriods = 8;
  static constexpr nanoseconds kWakeMargin = 2ms;
  static constexpr nanoseconds kShortestSleep = 1ms;

  // False when there is nothing to go by, or too little time left.
  bool Sleep(uint64_t target, Clock::time_point now, VblankSignal& signal) const {
    if (signal.armed && signal.event) {
      signal.event->Wait(kLongestEventWait);
      return true;
    }
    if (!VblankKeepsRefreshRate() || edge_count_ == 0) return false;
    if (target <= edge_count_ || target - edge_count_ > kFarthestTarget) return false;
    const auto period = std::chrono::duration_cast<nanoseconds>(Seconds(1 / VblankHz()));
    if (now - edge_time_ >= kEdgeLifetimeInPeriods * period) return false;

    const auto predicted = edge_time_ + static_cast<int>(target - edge_count_) * period;
    const nanoseconds sleep = std::min(period, predicted - now - std::min(period / 2, kWakeMargin));
    if (sleep <= std::min(period / 4, kShortestSleep)) return false;
    PreciseSleep(std::chrono::duration_cast<microseconds>(sleep));
    return true;
  }

  uint64_t last_count_ = 0;
  Clock::time_point last_poll_;
  uint64_t edge_count_ = 0;  // 0: none was seen.
  Clock::time_point edge_time_;
  SlicedWait slices_;
};

}  // namespace
}  // namespace halvorn

using namespace halvorn;

void HalvornJobWaitHook() {
  thread_local SlicedWait wait;
  if (!WaitForJob()) wait.Slice();
}

bool HalvornJobWakeOneHook() {
  if (!WaitsAreSmart() || !QOR_FLAG(halvorn_job_wake_one)) return false;
  platform::WaitEvent* const wake_one = WakeOneEvent();
  if (!qor::system::kernel_state() || !wake_one) return false;
  wake_one->Set();
  return true;
}

void HalvornSpinWaitHook(PPCRegister& jobs, PPCRegister& offset) {
  const auto guest = qor::GuestView::Current();
  if (!guest || !WaitsAreSmart()) return;
  const uint32_t address = guest->Read<uint32_t>(jobs.u32 + kJobWordsOffset) + offset.u32;
  const std::atomic_ref word(*reinterpret_cast<uint32_t*>(guest->Host(address)));
  const uint32_t before = word;
  if (before == 0) return;
  const Clock::time_point end = Clock::now() + kLongestJobSpin;
  while (word == before && Clock::now() < end) platform::CpuPause();
}

void HalvornWaitSliceHook(PPCRegister& must_retry) {
  thread_local SlicedWait wait;
  if (must_retry.u32 != 0) wait.Slice();
}

void HalvornWaitSlice2Hook(PPCRegister& first, PPCRegister& second) {
  thread_local SlicedWait wait;
  if (first.u32 == second.u32) wait.Slice();
}

void HalvornWaitSlice3Hook() {
  thread_local SlicedWait wait;
  wait.Slice();
}

void HalvornVblankSleepHook(PPCRegister& count, PPCRegister& target) {
  thread_local VblankWait wait;
  wait.Poll(count.u64, target.u64, first_vblank_signal);
}

void HalvornVblankSleep2Hook(PPCRegister& count, PPCRegister& target) {
  thread_local VblankWait wait;
  wait.Poll(count.u64, target.u64, second_vblank_signal);
}

void HalvornVblankWakeHook() {
  first_vblank_signal.Raise();
}

void HalvornVblankWake2Hook() {
  second_vblank_signal.Raise();
}
