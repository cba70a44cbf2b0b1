/*
 * Turns the times of presents into intervals and keeps them in three forms: a window that each
 * report empties, totals for the whole run, and running averages for quick decisions. One mutex
 * guards them all, and each public method of FramePacing takes it once, so none may call another
 * while holding it. The window keeps every interval for exact percentiles, while the run uses a
 * histogram whose size stays fixed.
 */
#include "kestrane/src/renderer/frame_pacing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrane::renderer {
namespace {

// Counted from 1, in ascending order.
size_t PercentileRank(double share, size_t count) {
  // 0.99 of 250 frames is 247.5, so rank 248. The floor of 1 keeps a share of 0 on the first
  // frame.
  return std::max<size_t>(std::ceil(share * count), 1);
}

}  // namespace

void DurationTotals::Add(double milliseconds) {
  ++count;
  sum += milliseconds;
  longest = std::max(longest, milliseconds);
}

void RunningAverage::Add(double milliseconds) {
  constexpr double kStallMilliseconds = 100, kWeight = 0.1;
  // A stall, such as a loading pause, would pull the average away for many frames.
  if (milliseconds >= kStallMilliseconds) return;
  // Zero stands for no duration yet, so the first is taken whole. After 16 ms, a frame of 20 ms
  // moves the average to 16.4.
  milliseconds_ =
      milliseconds_ > 0 ? std::lerp(milliseconds_, milliseconds, kWeight) : milliseconds;
}

void IntervalHistogram::Add(double milliseconds) {
  totals.Add(milliseconds);
  // 16.75 ms falls into bucket 167. Clamping comes before the cast, which is undefined for values
  // out of range.
  const double bucket =
      std::clamp<double>(milliseconds / kBucketMilliseconds, 0, buckets.size() - 1);
  ++buckets[static_cast<size_t>(bucket)];
}

double IntervalHistogram::Percentile(double share) const {
  // With no frames the rank is still 1, which no bucket reaches, so the result is the longest
  // interval, 0.
  const size_t rank = PercentileRank(share, totals.count);
  size_t frames = 0;
  for (size_t bucket = 0; bucket + 1 < buckets.size(); ++bucket) {
    frames += buckets[bucket];
    // Bucket 167 ends at 16.8 ms, but the result never exceeds the longest interval seen.
    if (frames >= rank) return std::min((bucket + 1) * kBucketMilliseconds, totals.longest);
  }
  return totals.longest;
}

double FramePacing::Window::Percentile(double share) const {
  if (interval_list.empty()) return 0;
  // A copy, because nth_element reorders the list and this method is const.
  std::vector<float> list = interval_list;
  const auto found = list.begin() + (PercentileRank(share, list.size()) - 1);
  std::ranges::nth_element(list, found);
  return *found;
}

void FramePacing::NotePresent(Clock::time_point now, bool main_activity) {
  const std::lock_guard lock(mutex_);
  const auto previous = std::exchange(last_present_, now);
  // The first present has nothing to be measured from; it just sets the starting time.
  if (!previous) return;
  const double interval = std::chrono::duration<double, std::milli>(now - *previous).count();
  window_.intervals.Add(interval);
  window_.interval_list.push_back(static_cast<float>(interval));
  run_.all_frames.Add(interval);
  interval_average_.Add(interval);
  if (main_activity) {
    ++window_.main_activity_frames;
    run_.main_activity.Add(interval);
  }
}

void FramePacing::NoteGpuWait(double milliseconds) {
  const std::lock_guard lock(mutex_);
  window_.gpu_waits.Add(milliseconds);
}

void FramePacing::NoteGpuTime(double milliseconds) {
  const std::lock_guard lock(mutex_);
  gpu_average_.Add(milliseconds);
}

void FramePacing::NoteGameFrame(Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  const auto previous = std::exchange(last_game_frame_, now);
  if (previous) {
    game_frame_average_.Add(std::chrono::duration<double, std::milli>(now - *previous).count());
  }
}

double FramePacing::game_frame_milliseconds() const {
  const std::lock_guard lock(mutex_);
  return game_frame_average_.milliseconds();
}

bool FramePacing::GpuHasTimeToSpare() const {
  constexpr double kBusyShare = 0.8;
  const std::lock_guard lock(mutex_);
  const double gpu = gpu_average_.milliseconds();
  // At an average interval of 16 ms, the GPU must stay below 12.8 ms. Without a measured GPU time
  // the answer is no.
  return gpu > 0 && gpu < kBusyShare * interval_average_.milliseconds();
}

double FramePacing::FramesPerMinute() const {
  constexpr double kMillisecondsPerMinute = 60'000;
  const std::lock_guard lock(mutex_);
  const DurationTotals& intervals = window_.intervals;
  // 600 frames in 10,000 ms give 3600.
  return intervals.sum > 0 ? intervals.count * kMillisecondsPerMinute / intervals.sum : 0;
}

FramePacing::Window FramePacing::CloseWindow() {
  const std::lock_guard lock(mutex_);
  // The last present's time is kept, so the next window's first interval reaches back across the
  // closing.
  return std::exchange(window_, {});
}

FramePacing::Run FramePacing::run() const {
  const std::lock_guard lock(mutex_);
  return run_;
}

}  // namespace kestrane::renderer
