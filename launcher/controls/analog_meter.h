// Reading a controller's analog channels, and how far they say that the whammy bar is pushed or the
// neck is raised.
#pragma once

#include <SDL3/SDL_joystick.h>

#include <map>
#include <optional>

#include "launcher/controls/calibration.h"

namespace launcher {

// The accelerometer and GameInput are asked only for tilt.
AnalogReadings ReadAnalogChannels(SDL_JoystickID id, AnalogKind kind);

class AnalogMeter {
 public:
  // From 0 to 1. Without an assignment it guesses from the kind of controller.
  float Fraction(SDL_JoystickID id, AnalogKind kind, const AnalogReadings& readings,
                 const std::optional<AnalogAssignment>& assignment, double now);

 private:
  // Learns whether the right stick's x rests at its centre, as a stick's does, or at the bottom of
  // its range, as a whammy bar's does.
  struct WhammyRestProbe {
    enum class Rest { kUndecided, kCentre, kBottom };

    void Update(int value, double now);

    int last = 0;
    std::optional<double> since;
    Rest rest = Rest::kUndecided;
    bool moved = false;
  };

  double AutomaticWhammy(SDL_JoystickID id, int value, double now);

  std::map<SDL_JoystickID, WhammyRestProbe> whammy_rest_probes_;
};

}  // namespace launcher
