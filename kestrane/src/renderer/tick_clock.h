// Turns ticks of the processor's time-stamp counter into time, at the rate seen since the clock was
// made. Any thread.
#pragma once

#include <cstdint>

#include "kestrane/src/pipelines/timing.h"
#include "platform/threads.h"

namespace kestrane::renderer {

inline constexpr double kNanosecondsPerMillisecond = 1e6;

class TickClock {
 public:
  double Milliseconds(uint64_t ticks) const {
    const uint64_t passed = platform::TimeStampCounter() - start_ticks_;
    return passed != 0 ? ticks * Timing::MillisecondsSince(start_) / passed : 0;
  }

 private:
  const Timing::Clock::time_point start_ = Timing::Clock::now();
  const uint64_t start_ticks_ = platform::TimeStampCounter();
};

}  // namespace kestrane::renderer
