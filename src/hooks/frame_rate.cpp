/*
 * Turns two runtime flags, vsync and the refresh rate, into the rate that the pacing hooks use.
 * Each thread keeps its own copy for up to a second, so the lookups by name are rare and need no
 * lock. PacedHz() adds the switch for the whole correction and gives nothing at exactly 60 Hz.
 */
#include "src/hooks/frame_rate.h"

#include <algorithm>

#include "qorlith-sdk/src/base/flags.h"
#include "src/hooks/clock.h"

namespace halvorn {
namespace {

QOR_DEFINE_BOOL(halvorn_frame_rate_fix, true, "Halvorn",
                "With the vertical blank above 60 Hz: what the game counts in frames keeps the "
                "console's speed (script waits in game frames, the whammy on sustains, the loading "
                "screen's animations, clocks counted in vertical blanks) and scripts are given the "
                "button presses of the frames they skip (false = those run faster, to compare)");

constexpr double kLowestHz = 24;
constexpr double kHighestHz = 1000;
constexpr std::chrono::seconds kCacheLifetime{1};

struct Rate {
  bool vsync = true;
  double hz = kConsoleHz;
  std::optional<Clock::time_point> taken;
};

const Rate& CurrentRate() {
  thread_local Rate rate;
  const Clock::time_point now = Now();
  // The distance is taken without its sign, so a clock that jumps back by more than a second also
  // renews the copy.
  if (rate.taken && std::chrono::abs(now - *rate.taken) <= kCacheLifetime) return rate;
  const bool vsync = qor::cvar::Query<bool>("vsync");
  // Without vsync the refresh rate does not matter, and the upper limit stands for a blank that
  // runs freely.
  const double hz = vsync ? qor::cvar::Query<double>("video_mode_refresh_rate") : kHighestHz;
  // The limits keep the rate well above zero, because callers divide by it. A flag of 0 gives 24.
  return rate = {vsync, std::clamp(hz, kLowestHz, kHighestHz), now};
}

}  // namespace

double VblankHz() {
  return CurrentRate().hz;
}

bool VblankKeepsRefreshRate() {
  return CurrentRate().vsync;
}

std::optional<double> PacedHz() {
  if (!QOR_FLAG(halvorn_frame_rate_fix)) return std::nullopt;
  const double hz = VblankHz();
  // An exact comparison: a rate of 59.94 is corrected too, by a factor close to 1.
  return hz == kConsoleHz ? std::nullopt : std::optional(hz);
}

}  // namespace halvorn
