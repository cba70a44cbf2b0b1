/*
 * Finds which channel moves when the player pushes the bar or raises the neck, and records its two
 * ends. Start notes where every channel stands; Update first waits for a channel to travel far and
 * hold still, then for the same channel to move away from there and hold still again. A channel's
 * track changes only on a movement larger than its noise, and both waits judge distance and
 * stillness from these tracks. A result or a failure stays on show until Expire returns the state
 * to idle.
 */
#include "launcher/controls/calibration.h"

#include <algorithm>
#include <cstdlib>

#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/controls/device_settings_text.h"

namespace launcher {
namespace {

struct ChannelInfo {
  std::string_view name;
  int range;
  int step;  // Anything up to this is noise.
  // Of channels that moved about as far, the one where guitars usually report it wins.
  int whammy_weight;
  int tilt_weight;
  int game_input_tilt_weight;
};

// Indexed by AnalogChannel, so the rows must keep that enum's order; ParseAssignment also takes
// the channel from a row's position.
constexpr std::array<ChannelInfo, kAnalogChannelCount> kChannels = {{
    {"lx", 65535, 1024, 1, 1, 1},
    {"ly", 65535, 1024, 1, 1, 1},
    {"rx", 65535, 1024, 2, 1, 1},
    {"ry", 65535, 1024, 1, 2, 1},
    {"lt", 32767, 1024, 1, 1, 1},
    {"rt", 32767, 1024, 1, 1, 1},
    {"ax", 20000, 600, 0, 0, 0},
    {"ay", 20000, 600, 0, 0, 0},
    {"az", 20000, 600, 0, 0, 0},
    {"gip", 255, 4, 0, 0, 2},
}};

constexpr double kLeastWhammyTravel = 0.4;
constexpr double kLeastTiltTravel = 0.15;
constexpr double kFullHoldSeconds = 0.8;
constexpr double kRestHoldSeconds = 0.6;
constexpr double kTimeoutSeconds = 10;
constexpr double kResultSeconds = 2.5;

const char* KindName(AnalogKind kind) {
  return kind == AnalogKind::kWhammy ? "whammy bar" : "tilt";
}

std::optional<AnalogAssignment> ParseAssignment(std::string_view text) {
  const std::vector<std::string_view> fields = common::Split(text, ':');
  if (fields.size() != 3) return std::nullopt;
  const auto channel = std::ranges::find(kChannels, fields[0], &ChannelInfo::name);
  const auto rest = common::ParseInteger<int32_t>(fields[1]);
  const auto full = common::ParseInteger<int32_t>(fields[2]);
  // Equal ends would leave no travel to divide by when a reading is turned into a fraction.
  if (channel == kChannels.end() || !rest || !full || rest == full) return std::nullopt;
  return AnalogAssignment{static_cast<AnalogChannel>(channel - kChannels.begin()), *rest, *full};
}

}  // namespace

std::string_view ChannelName(AnalogChannel channel) {
  return kChannels[channel].name;
}

std::optional<AnalogAssignment> AnalogAssignment::Find(std::string_view list,
                                                       std::string_view key) {
  std::optional<AnalogAssignment> found;
  for (const std::string_view entry : ListEntries(list, key)) {
    // An entry that does not parse is passed over and leaves an earlier valid one standing.
    if (const auto assignment = ParseAssignment(entry)) found = assignment;
  }
  return found;
}

std::string AnalogAssignment::ToText() const {
  return fmt::format("{}:{}:{}", ChannelName(channel), rest, full);
}

void Calibration::Start(uint32_t device, AnalogKind kind, const AnalogReadings& readings,
                        double now) {
  calibration_device_id_ = device;
  calibration_kind_ = kind;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    // Stillness counts from here, but with start and last equal there is no travel yet, so an
    // untouched channel cannot be picked.
    tracks_[i] = {readings.values[i], readings.values[i], now};
  }
  Enter(State::kWaitingForFull, now);
}

std::optional<AnalogAssignment> Calibration::Update(const AnalogReadings& readings,
                                                    std::string_view key, double now) {
  if (!readings.controller_open) {
    LogLine("the {}'s assignment: the controller is not open", KindName(calibration_kind_));
    Enter(State::kFailed, now);
    return std::nullopt;
  }
  TrackMovement(readings, now);
  if (calibration_state_ == State::kWaitingForFull) {
    // A bar on rx that reads 0 until touched, goes to 32767 and returns to -32768 passes here with
    // a travel of 0.5, then below with 1.0, and gives "rx:-32768:32767".
    PickChannel(readings.game_input_tilt, now);
  } else if (SettledTravel(calibration_channel_, calibration_first_, kRestHoldSeconds, now) > 0) {
    // The rest is where it came back to: many guitars report nothing until first touched.
    const AnalogAssignment result{calibration_channel_, tracks_[calibration_channel_].last,
                                  calibration_first_};
    LogLine("the {}'s assignment for {}: {}", KindName(calibration_kind_), key, result.ToText());
    Enter(State::kDone, now);
    return result;
  }
  // Enter restarts this clock, so each of the two waits gets the full time.
  if (now - calibration_state_time_ >= kTimeoutSeconds) GiveUp(readings, key, now);
  return std::nullopt;
}

void Calibration::Expire(double now) {
  if (!IsWaiting(calibration_state_) && now - calibration_state_time_ >= kResultSeconds) {
    calibration_state_ = State::kIdle;
  }
}

void Calibration::Cancel() {
  if (IsWaiting(calibration_state_)) calibration_state_ = State::kIdle;
}

void Calibration::Enter(State state, double now) {
  calibration_state_ = state;
  calibration_state_time_ = now;
}

void Calibration::TrackMovement(const AnalogReadings& readings, double now) {
  // A hand shakes more the further it holds the neck from where it began.
  constexpr int kShakeDivisor = 10;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& track = tracks_[i];
    const int32_t value = readings.values[i];
    int step = kChannels[i].step;
    // At 9000 from the start, an accelerometer channel needs a change above 900, not 600.
    if (i >= kAx && i <= kAz) step = std::max(step, std::abs(value - track.start) / kShakeDivisor);
    // Smaller changes leave last alone, so slow drift adds up until it counts as a movement and
    // restarts the stillness.
    if (std::abs(value - track.last) > step) track = {track.start, value, now};
  }
}

double Calibration::SettledTravel(AnalogChannel channel, int32_t from, double still_for,
                                  double now) const {
  const Track& track = tracks_[channel];
  const double travel = std::abs(track.last - from) / static_cast<double>(kChannels[channel].range);
  const double least =
      calibration_kind_ == AnalogKind::kWhammy ? kLeastWhammyTravel : kLeastTiltTravel;
  // Zero stands for not settled; a settled travel cannot be zero, since the least is above it.
  return travel >= least && now - track.moved_at >= still_for ? travel : 0;
}

void Calibration::PickChannel(bool game_input_tilt, double now) {
  auto weight = game_input_tilt ? &ChannelInfo::game_input_tilt_weight : &ChannelInfo::tilt_weight;
  if (calibration_kind_ == AnalogKind::kWhammy) weight = &ChannelInfo::whammy_weight;

  double best = 0;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const auto channel = static_cast<AnalogChannel>(i);
    const double travel = SettledTravel(channel, tracks_[i].start, kFullHoldSeconds, now);
    // Travel is capped at 1 and weights are whole numbers, so weight comes first: for a whammy
    // bar, rx at half travel scores 2.5 and lx at full travel 2. The accelerometer, with weight 0,
    // wins only if no weighted channel has settled. A tie keeps the earlier channel.
    const double score = std::min(travel, 1.0) + kChannels[i].*weight;
    if (travel == 0 || score <= best) continue;
    best = score;
    calibration_channel_ = channel;
    calibration_first_ = tracks_[i].last;
  }
  if (best > 0) Enter(State::kWaitingForRest, now);
}

void Calibration::GiveUp(const AnalogReadings& readings, std::string_view key, double now) {
  std::string changes;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    changes += fmt::format(" {}>{}", tracks_[i].start, readings.values[i]);
  }
  LogLine("the {}'s assignment for {} found no movement:{}", KindName(calibration_kind_), key,
          changes);
  Enter(State::kFailed, now);
}

}  // namespace launcher
