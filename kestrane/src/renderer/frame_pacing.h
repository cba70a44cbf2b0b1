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

// A count of durations, in milliseconds.
struct DurationTotals {
  void Add(double milliseconds);

  uint32_t count = 0;
  double sum = 0;
  double longest = 0;
};

// Follows the durations below 100 ms, giving each new one a weight of a tenth.
class RunningAverage {
 public:
  void Add(double milliseconds);
  // 0 before the first.
  double milliseconds() const { return milliseconds_; }

 private:
  double milliseconds_ = 0;
};

struct IntervalHistogram {
  static constexpr double kBucketMilliseconds = 0.1;

  void Add(double milliseconds);

  DurationTotals totals;
  std::array<uint32_t, 1001> buckets{};  // The last holds everything from 100 ms up.
};

class FramePacing {
 public:
  using Clock = std::chrono::steady_clock;

  // Since it was last closed.
  struct Window {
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
};

}  // namespace kestrane::renderer
