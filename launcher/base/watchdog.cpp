/*
 * Runs the thread that watches the main loop. The UI thread leaves its beats, pauses and closing
 * time in atomics; every half second the watchdog thread gathers them into an Observation and
 * passes it to WatchdogChecks, which does the judging.
 */
#include "launcher/base/watchdog.h"

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "launcher/base/watchdog_checks.h"
#include "platform/crash_dump.h"
#include "platform/threads.h"

namespace launcher {
namespace {

using Clock = WatchdogChecks::Clock;

constexpr std::chrono::milliseconds kCheckInterval(500);
constexpr Clock::time_point kNever = Clock::time_point::min();

std::atomic<Clock::time_point> last_beat = kNever;
std::atomic<Clock::time_point> closing_since = kNever;
std::atomic<bool> is_paused = false;

std::optional<Clock::time_point> Read(const std::atomic<Clock::time_point>& instant) {
  const Clock::time_point value = instant;
  return value == kNever ? std::nullopt : std::optional(value);
}

WatchdogChecks::Observation Observe(void* native_window) {
  // The time is taken before the beat is read, so a beat may be slightly later than now; the
  // negative age then counts as no stall.
  WatchdogChecks::Observation seen = {Clock::now()};
  // In this order: whoever sees the pause ended also sees the beat that ended it.
  seen.paused = is_paused;
  seen.last_beat = Read(last_beat);
  seen.window_hung = native_window != nullptr && platform::IsWindowHung(native_window);
  seen.closing_since = Read(closing_since);
  return seen;
}

class WatchdogThread {
 public:
  explicit WatchdogThread(void* native_window)
      : thread_([native_window, stopped = stop_.get_future()] {
          platform::SetThreadName("watchdog");
          WatchdogChecks checks;
          // The wait is both timer and stop signal: set_value ends it at once.
          while (stopped.wait_for(kCheckInterval) == std::future_status::timeout) {
            checks.Check(Observe(native_window));
          }
        }) {}
  ~WatchdogThread() { stop_.set_value(); }

 private:
  // Declared before thread_, so it exists when the thread's lambda takes the future, and outlives
  // the join in jthread's destructor.
  std::promise<void> stop_;
  std::jthread thread_;
};

std::optional<WatchdogThread> watchdog;

}  // namespace

void StartWatchdog(void* native_window) {
  if (watchdog) return;
  closing_since = kNever;
  watchdog.emplace(native_window);
}

void StopWatchdog() {
  watchdog.reset();
}

void WatchdogBeat() {
  last_beat = Clock::now();
}

void SetWatchdogPaused(bool paused) {
  // Not before the loop's first beat: until then, start-up may take as long as it needs.
  if (!paused && Read(last_beat)) WatchdogBeat();
  // Stored after the beat, to match the order in which Observe reads.
  is_paused = paused;
}

void WatchdogMarkClosing() {
  closing_since = Clock::now();
}

}  // namespace launcher
