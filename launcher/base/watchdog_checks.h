// What the watchdog concludes from what it sees, apart from its thread and its clock.

#pragma once

#include <chrono>
#include <optional>

namespace launcher {

class WatchdogChecks {
 public:
  using Clock = std::chrono::steady_clock;

  struct Observation {
    Clock::time_point now;
    std::optional<Clock::time_point> last_beat = {};
    bool paused = false;
    bool window_hung = false;
    std::optional<Clock::time_point> closing_since = {};
  };

  // Logs what has changed since the last call. Each kind of dump is written once at most.
  void Check(const Observation& seen);

 private:
  void CheckClosing(Clock::duration closing_for);
  void CheckStall(const Observation& seen);
  void CheckHang(const Observation& seen);

  std::optional<Clock::time_point> stalled_at_;  // The last beat before the stall under way.
  std::optional<Clock::time_point> hung_since_;
  bool stall_dumped_ = false;
  bool hang_dumped_ = false;
  bool closing_dumped_ = false;
};

}  // namespace launcher
