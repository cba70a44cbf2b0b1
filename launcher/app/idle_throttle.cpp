/*
 * Counts the turns since the last activity and lets the loop sleep once enough have passed and
 * nothing is busy. A turn calls BeginTurn, then Observe for its events, then ShouldDraw, and
 * CountFrame after a frame it has drawn. Observe can end the sleep that BeginTurn began, so an
 * input is drawn in the same turn.
 */
#include "launcher/app/idle_throttle.h"

#include <SDL3/SDL_events.h>
#include <fmt/core.h>

namespace launcher {
namespace {

// ImGui needs a few frames after an input to settle.
constexpr int kQuietTurnsBeforeSleep = 30;
constexpr std::chrono::seconds kReportPeriod{10};
constexpr uint32_t kFramesWorthReporting = 300;

std::string DescribeEvents(const std::map<uint32_t, uint32_t>& counts) {
  std::string text;
  for (const auto& [type, count] : counts) {
    text += fmt::format("{}0x{:X} x{}", text.empty() ? "" : ", ", type, count);
  }
  return text.empty() ? "none" : text;
}

}  // namespace

bool IdleThrottle::BeginTurn(bool busy) {
  // The counter stops at 31, so the 32nd turn after a wake is the first that may sleep. A busy
  // turn does not reset it: sleep starts with the first turn that is not busy.
  const bool settled = quiet_turns_ > kQuietTurnsBeforeSleep;
  if (!settled) ++quiet_turns_;
  sleeping_ = settled && !busy;
  return sleeping_;
}

void IdleThrottle::Observe(const SDL_Event& event) {
  // Noise is counted too, so that the report shows what kept arriving.
  ++period_events_[event.type];
  if (!IsActivity(event)) return;
  sleeping_ = false;
  Wake();
}

bool IdleThrottle::IsActivity(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_JOYSTICK_AXIS_MOTION:
      return joystick_axes_.Update(event.jaxis.which, event.jaxis.axis, event.jaxis.value) !=
             AxisWatch::Change::kNone;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      return gamepad_axes_.Update(event.gaxis.which, event.gaxis.axis, event.gaxis.value) !=
             AxisWatch::Change::kNone;
    case SDL_EVENT_JOYSTICK_BATTERY_UPDATED:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
    case SDL_EVENT_SENSOR_UPDATE:
    // These two follow every report of a controller, noise included.
    case SDL_EVENT_JOYSTICK_UPDATE_COMPLETE:
    case SDL_EVENT_GAMEPAD_UPDATE_COMPLETE:
      return false;
    default:
      return true;
  }
}

bool IdleThrottle::ShouldDraw(Clock::time_point now) const {
  return !sleeping_ || now - last_frame_ >= kIdleFrameInterval;
}

std::optional<IdleThrottle::Report> IdleThrottle::CountFrame(Clock::time_point now) {
  last_frame_ = now;
  ++period_frames_;
  const std::chrono::duration<double> period = now - period_start_.value_or(now);
  if (!period_start_) period_start_ = now;
  if (period < kReportPeriod) return std::nullopt;

  std::optional<Report> report;
  // More than 300 frames in ten seconds is about 30 a second; idling at one frame per 250 ms gives
  // about 40 and no report.
  if (period_frames_ > kFramesWorthReporting) {
    report = {period_frames_, period.count(), DescribeEvents(period_events_)};
  }
  period_start_ = now;
  period_frames_ = 0;
  period_events_.clear();
  return report;
}

}  // namespace launcher
