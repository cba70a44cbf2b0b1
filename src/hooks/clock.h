// The steady clock that the hooks which measure the game's time read, and their sleeps.
#pragma once

#include <atomic>
#include <chrono>

#include "qor/thread.h"

namespace halvorn {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Hooks take only registers, so this is where a test puts a clock of its own.
inline std::atomic<Clock::time_point (*)()> clock_source{&Clock::now};

inline Clock::time_point Now() {
  return clock_source.load(std::memory_order_relaxed)();
}

// And where a test sees how long they would sleep.
inline std::atomic<void (*)(std::chrono::microseconds)> sleep_sink{&qor::thread::PreciseSleep};

// On the host's finest timer.
inline void PreciseSleep(std::chrono::microseconds duration) {
  sleep_sink.load(std::memory_order_relaxed)(duration);
}

}  // namespace halvorn
