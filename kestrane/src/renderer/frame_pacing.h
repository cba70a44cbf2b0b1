// How far apart frames reach the display, and how long the renderer waits for the GPU.
// Presents may run on the record thread, so any thread may call anything here.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrane::renderer {

// The mean of `count` things; 0 for none.
inline double Per(double sum, uint64_t count) {
  return count != 0 ? sum / count : 0;
}

// A count of durations, in milliseconds.
struct DurationTotals {
  void Add(double milliseconds);
  double Mean() const { return Per(sum, count); }

  uint32_t count = 0;
  double sum = 0;
  double longest = 0;
};

// Follows the durations below 100 ms, giving each new one a weight of a tenth.
class RunningAverage {
 public:
  RunningAverage() = default;
  // Starting from `milliseconds` rather than from the first duration.
  explicit RunningAverage(double milliseconds) : milliseconds_(milliseconds) {}

  void Add(double milliseconds);
  // 0 before the first.
  double milliseconds() const { return milliseconds_; }

 private:
  double milliseconds_ = 0;
};

struct IntervalHistogram {
  static constexpr double kBucketMilliseconds = 0.1;

  void Add(double milliseconds);
  // The interval that `share` of the frames did not exceed, rounded up to its bucket's end.
  double Percentile(double share) const;

  DurationTotals totals;
  std::array<uint32_t, 1001> buckets{};  // The last holds everything from 100 ms up.
};

class FramePacing {
 public:
  using Clock = std::chrono::steady_clock;

  // Since it was last closed.
  struct Window {
    // The interval that `share` of the frames did not exceed; 0 without any.
    double Percentile(double share) const;

    DurationTotals intervals;
    std::vector<float> interval_list;
    uint32_t main_activity_frames = 0;
    DurationTotals gpu_waits;
  };

  // Since the start.
  struct Run {
    IntervalHistogram all_frames;
    IntervalHistogram main_activity;
  };

  void NotePresent(Clock::time_point now, bool main_activity);
  void NoteGpuWait(double milliseconds);
  // The GPU's own time for a frame.
  void NoteGpuTime(double milliseconds);
  // With frame generation, which presents twice: the game's own frame.
  void NoteGameFrame(Clock::time_point now);
  double game_frame_milliseconds() const;

  // Whether the GPU could finish frames well ahead of the rate at which they are shown.
  bool GpuHasTimeToSpare() const;
  // At the rate of the open window; 0 while that has no frames.
  double FramesPerMinute() const;
  Window CloseWindow();
  Run run() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> last_present_;
  Window window_;
  Run run_;
  RunningAverage interval_average_;
  RunningAverage gpu_average_;
  std::optional<Clock::time_point> last_game_frame_;
  RunningAverage game_frame_average_{16.7};
};

}  // namespace kestrane::renderer
