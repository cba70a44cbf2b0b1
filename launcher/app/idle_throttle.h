// Decides when the main loop may sleep and when it must draw: every frame while the player is
// active or the App is busy, four times a second otherwise.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "launcher/app/input_device.h"

namespace launcher {

class IdleThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kIdleFrameInterval{250};

  // True when this turn is to wait for an event first, for kIdleFrameInterval at most.
  bool BeginTurn(bool busy);
  // Sensors, batteries and the noise of a resting stick are no activity.
  void Observe(const SDL_Event& event);
  void Wake() { quiet_turns_ = 0; }
  bool ShouldDraw(Clock::time_point now) const;

  struct Report {
    uint32_t frames;
    double seconds;
    std::string events;
  };
  // Gives a report after each ten seconds in which the launcher has drawn all the time.
  std::optional<Report> CountFrame(Clock::time_point now);

 private:
  static constexpr int kDeadBand = 8000;

  bool IsActivity(const SDL_Event& event);

  int quiet_turns_ = 0;
  bool sleeping_ = false;
  Clock::time_point last_frame_;
  AxisWatch joystick_axes_{kDeadBand};
  AxisWatch gamepad_axes_{kDeadBand};

  std::optional<Clock::time_point> period_start_;
  uint32_t period_frames_ = 0;
  std::map<uint32_t, uint32_t> period_events_;
};

}  // namespace launcher
