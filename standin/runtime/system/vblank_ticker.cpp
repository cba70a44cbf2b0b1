/*
 * Runs a thread that ticks at a rate taken from flags. A tick first calls the callback, then
 * raises a count under a mutex and wakes the threads waiting for it. Stop just sets a flag and
 * wakes the waiters; Join also waits for the thread to end.
 */
#include "qor/system/vblank_ticker.h"

#include <algorithm>
#include <chrono>

#include "platform/threads.h"
#include "standin/runtime/base/own_flags.h"

namespace qor::system {
namespace {

QOR_DEFINE_BOOL(vsync, true, "Video",
                "The vertical blank keeps video_mode_refresh_rate; false: it runs at 1000 Hz");
QOR_DEFINE_DOUBLE(video_mode_refresh_rate, 60, "Video", "The rate of the vertical blank, in Hz");
QOR_DEFINE_INT32(vblank_timer_spin_us, 0, "Video",
                 "Microseconds of spinning before each vertical blank, to be exactly on time");

using Clock = std::chrono::steady_clock;

constexpr double kLowestRate = 24;
constexpr double kHighestRate = 1000;

// Run calls this for each tick, so a changed flag acts from the next one. A rate of 60 gives about
// 16.67 ms; a rate of 0 is clamped to 24, about 41.67 ms, which also keeps the division valid.
Clock::duration Period() {
  const double rate = QOR_FLAG(vsync) ? QOR_FLAG(video_mode_refresh_rate) : kHighestRate;
  const std::chrono::duration<double> period(1 / std::clamp(rate, kLowestRate, kHighestRate));
  return std::chrono::duration_cast<Clock::duration>(period);
}

void WaitUntil(Clock::time_point time) {
  const std::chrono::microseconds spin(std::max(QOR_FLAG(vblank_timer_spin_us), 0));
  // The sleep ends early by the spin time and the loop below covers the rest: with 16 ms to go and
  // a spin of 500 us, it sleeps for 15.5 ms.
  const Clock::duration sleep = time - spin - Clock::now();
  if (sleep > Clock::duration::zero()) platform::PreciseSleep(sleep);
  while (Clock::now() < time) platform::CpuPause();
}

}  // namespace

void VblankTicker::Start() {
  if (!thread_.joinable()) thread_ = std::thread(&VblankTicker::Run, this);
}

void VblankTicker::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  ticked_.notify_all();
}

void VblankTicker::Join() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void VblankTicker::SetCallback(std::function<void()> callback) {
  const std::lock_guard lock(callback_mutex_);
  callback_ = std::move(callback);
}

uint64_t VblankTicker::count() const {
  const std::lock_guard lock(mutex_);
  return count_;
}

bool VblankTicker::WaitForCount(uint64_t count) {
  std::unique_lock lock(mutex_);
  // Stop ends the wait too, so a false result means that the ticker stopped short of the count.
  ticked_.wait(lock, [&] { return stopped_ || count_ >= count; });
  return count_ >= count;
}

void VblankTicker::Run() {
  platform::SetThreadName("Vertical blank");
  for (Clock::time_point next = Clock::now();;) {
    // After a stall the ticks go on from now, and do not come in a burst.
    next = std::max(next + Period(), Clock::now());
    WaitUntil(next);
    // The lock is held during the call, so SetCallback on another thread returns only once a
    // running callback has finished.
    if (const std::lock_guard lock(callback_mutex_); callback_) callback_();

    const std::lock_guard lock(mutex_);
    // The flag is tested once per tick, so Join can take a whole period, and the callback can run
    // once more after Stop.
    if (stopped_) return;
    ++count_;
    ticked_.notify_all();
  }
}

}  // namespace qor::system
