// Where a guitar reports its whammy bar or its tilt, found by watching every channel while the
// player moves the bar or the neck and lets it go. Times are seconds on any steady clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

enum class AnalogKind { kWhammy, kTilt };

// The six axes in SDL's order, the accelerometer, and the tilt byte of GameInput's raw report.
enum AnalogChannel { kLx, kLy, kRx, kRy, kLt, kRt, kAx, kAy, kAz, kGip, kAnalogChannelCount };
std::string_view ChannelName(AnalogChannel channel);

struct AnalogReadings {
  std::array<int32_t, kAnalogChannelCount> values = {};
  bool controller_open = false;
  bool game_input_tilt = false;  // kGip is in use.
};

// Stored as an entry (device_lists.h) such as "rx:-32768:32767".
struct AnalogAssignment {
  AnalogChannel channel;
  int32_t rest;
  int32_t full;

  // The last valid entry of the key.
  static std::optional<AnalogAssignment> Find(std::string_view list, std::string_view key);
  std::string ToText() const;
};

// One assignment at a time.
class Calibration {
 public:
  enum class State { kIdle, kWaitingForFull, kWaitingForRest, kDone, kFailed };

  void Start(uint32_t device, AnalogKind kind, const AnalogReadings& readings, double now);
  // Once a frame while waiting. Gives the result once; `key` is for the log.
  std::optional<AnalogAssignment> Update(const AnalogReadings& readings, std::string_view key,
                                         double now);
  // Returns to idle once a result has been shown for long enough.
  void Expire(double now);
  // Does nothing to a result that is being shown.
  void Cancel();

  State calibration_state() const { return calibration_state_; }
  State StateFor(uint32_t device, AnalogKind kind) const {
    return device == calibration_device_id_ && kind == calibration_kind_ ? calibration_state_
                                                                         : State::kIdle;
  }
  static bool IsWaiting(State state) {
    return state == State::kWaitingForFull || state == State::kWaitingForRest;
  }

 private:
  struct Track {
    int32_t start;
    int32_t last;  // At its last movement.
    double moved_at;
  };

  void Enter(State state, double now);
  void TrackMovement(const AnalogReadings& readings, double now);
  // As a fraction of the channel's range; 0 unless it is far enough and has held still there.
  double SettledTravel(AnalogChannel channel, int32_t from, double still_for, double now) const;
  void PickChannel(bool game_input_tilt, double now);
  void GiveUp(const AnalogReadings& readings, std::string_view key, double now);

  State calibration_state_ = State::kIdle;
  double calibration_state_time_ = 0;
  uint32_t calibration_device_id_ = 0;
  AnalogKind calibration_kind_ = AnalogKind::kWhammy;
  std::array<Track, kAnalogChannelCount> tracks_ = {};
  AnalogChannel calibration_channel_ = kLx;
  int32_t calibration_first_ = 0;
};

}  // namespace launcher
