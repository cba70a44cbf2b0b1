// The steady clock that the hooks which measure the game's time read.
#pragma once

#include <atomic>
#include <chrono>

namespace halvorn {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Hooks take only registers, so this is where a test puts a clock of its own.
inline std::atomic<Clock::time_point (*)()> clock_source{&Clock::now};

inline Clock::time_point Now() {
  return clock_source.load(std::memory_order_relaxed)();
}

}  // namespace halvorn
