// How often something was done and how long it took, for the statistics.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kestrane {

struct Timing {
  using Clock = std::chrono::steady_clock;

  uint32_t count = 0;
  double total_ms = 0;
  double max_ms = 0;

  static double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  // Counts one that began at `start` and ends now.
  void AddSince(Clock::time_point start) {
    const double ms = MillisecondsSince(start);
    Add({1, ms, ms});
  }

  void Add(const Timing& other) {
    count += other.count;
    total_ms += other.total_ms;
    max_ms = std::max(max_ms, other.max_ms);
  }
};

}  // namespace kestrane
