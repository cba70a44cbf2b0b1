/*
 * Reads a gamepad's channels into one array and turns them into a whammy or tilt fraction. A
 * calibrated assignment decides the channel and its ends; without one, the choice falls to the
 * kind of device, and for a whammy bar also to a probe that watches where the axis rests. The
 * probe is kept per joystick and learns from successive calls.
 */
#include "launcher/controls/analog_meter.h"

#include <SDL3/SDL_gamepad.h>

#include <algorithm>
#include <cmath>

#include "launcher/controls/controllers.h"
#include "launcher/controls/game_input.h"

namespace launcher {
namespace {

constexpr int kAxisMin = SDL_JOYSTICK_AXIS_MIN;
constexpr int kAxisMax = SDL_JOYSTICK_AXIS_MAX;
constexpr int kDeadZone = 3277;
constexpr int kPs3WhammyRest = 128;
constexpr int kGameInputFullTilt = 208;
constexpr double kStarPowerTilt = 0.8;  // Of the full tilt: this much fills the meter.

// Also works when full lies below rest, since both differences change sign. The result may leave 0
// to 1, and rest must differ from full.
double Between(double value, double rest, double full) {
  return (value - rest) / (full - rest);
}

void ReadAccelerometer(SDL_Gamepad* gamepad, AnalogReadings& readings) {
  constexpr float kUnitsPerMetre = 1000;
  if (!SDL_GamepadHasSensor(gamepad, SDL_SENSOR_ACCEL)) return;
  SDL_SetGamepadSensorEnabled(gamepad, SDL_SENSOR_ACCEL, true);
  std::array<float, 3> acceleration = {};
  SDL_GetGamepadSensorData(gamepad, SDL_SENSOR_ACCEL, acceleration.data(), acceleration.size());
  for (size_t i = 0; i < acceleration.size(); ++i) {
    readings.values[kAx + i] = static_cast<int32_t>(std::lround(acceleration[i] * kUnitsPerMetre));
  }
}

}  // namespace

AnalogReadings ReadAnalogChannels(SDL_JoystickID id, AnalogKind kind) {
  AnalogReadings readings;
  // Finds a gamepad that is already open and opens none, so a closed one gives zeros and
  // controller_open false.
  SDL_Gamepad* gamepad = SDL_GetGamepadFromID(id);
  if (!gamepad) return readings;
  readings.controller_open = true;
  for (int axis = kLx; axis <= kRt; ++axis) {
    readings.values[axis] = SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(axis));
  }
  if (kind != AnalogKind::kTilt) return readings;
  ReadAccelerometer(gamepad, readings);
  readings.game_input_tilt = IsGameInputTiltGuitar(id);
  readings.values[kGip] = TheGameInput().ReadGameInputTilt(id).value_or(0);
  return readings;
}

float AnalogMeter::Fraction(SDL_JoystickID id, AnalogKind kind, const AnalogReadings& readings,
                            const std::optional<AnalogAssignment>& assignment, double now) {
  const auto& values = readings.values;
  double fraction;
  if (assignment) {
    fraction = Between(values[assignment->channel], assignment->rest, assignment->full);
    // With rest 0 and full 1000, a reading of 800 already gives 1.
    if (kind == AnalogKind::kTilt) fraction /= kStarPowerTilt;
  } else if (kind == AnalogKind::kWhammy) {
    fraction = IsPs3Guitar(id) ? Between(values[kRx], kPs3WhammyRest, kAxisMax)
                               : AutomaticWhammy(id, values[kRx], now);
  } else if (readings.game_input_tilt) {
    fraction = Between(values[kGip], 0, kGameInputFullTilt) / kStarPowerTilt;
  } else {
    // Up is negative on a stick's y axis. The lowest value, -32768, gives slightly over 1, which
    // the clamp below takes back.
    fraction = Between(-values[kRy], 0, kAxisMax);
  }
  return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

double AnalogMeter::AutomaticWhammy(SDL_JoystickID id, int value, double now) {
  WhammyRestProbe& probe = whammy_rest_probes_[id];
  probe.Update(value, now);
  if (SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_GUITAR ||
      probe.rest == WhammyRestProbe::Rest::kBottom) {
    // Before its first report the axis reads 0, which would be half way.
    return probe.moved ? Between(value, kAxisMin, kAxisMax) : 0;
  }
  // A push either way counts, and anything inside the dead zone goes negative and is clamped to 0
  // by Fraction.
  return Between(std::abs(value), kDeadZone, kAxisMax);
}

void AnalogMeter::WhammyRestProbe::Update(int value, double now) {
  constexpr int kNoise = 1024;
  constexpr int kBottomZone = -29491;
  constexpr double kStillSeconds = 1;
  moved |= value != 0;
  // Compared with the last large move, not the last sample, so slow drift adds up until it
  // restarts the wait.
  if (!since || std::abs(value - last) > kNoise) {
    last = value;
    since = now;
  } else if (rest == Rest::kUndecided && now - *since >= kStillSeconds) {
    // Decided once and kept. A value held between the two zones decides nothing, and the probe
    // goes on watching.
    if (last <= kBottomZone) rest = Rest::kBottom;
    if (std::abs(last) <= kDeadZone) rest = Rest::kCentre;
  }
}

}  // namespace launcher
