// Counts one run of the game into a profile's play time: about once a minute, so that a crash loses
// little, and at the end. A span that cannot be written is offered again with the next.
#pragma once

#include <chrono>

#include "platform/paths.h"

namespace launcher {

class PlaytimeCounter {
 public:
  // A reading of a clock that stands still while the computer sleeps.
  using Time = std::chrono::nanoseconds;

  PlaytimeCounter(platform::Path profile_folder, Time now)
      : folder_(std::move(profile_folder)), mark_(now) {}

  // Each is false when it wrote and the write failed.
  bool TickPlaytime(Time now);
  // A run of under ten seconds leaves no trace.
  bool StopPlaytime(Time now);
  // As StopPlaytime, but the run goes on: for when the launcher may be ended before the game.
  bool WriteSoFar(Time now);

 private:
  bool WriteIfAtLeast(std::chrono::seconds shortest, Time now);

  platform::Path folder_;
  Time mark_;             // The run's time up to here has been written.
  bool counted_ = false;  // The run has been written at least once.
  bool gone_logged_ = false;
};

}  // namespace launcher
