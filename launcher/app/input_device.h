// Which device the player is using, and so which glyphs the hints show and whether the focus ring
// appears by itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

union SDL_Event;

namespace launcher {

// Tells when a stick or trigger crosses a threshold, either way from its centre.
class AxisWatch {
 public:
  enum class Change { kNone, kPushed, kReleased };

  explicit AxisWatch(int threshold) : threshold_(threshold) {}

  // An axis's first report is its resting place, and no change.
  Change Update(uint32_t device, int axis, int value);

 private:
  int threshold_;
  std::map<std::pair<uint32_t, int>, bool> axis_states_;
};

class InputDevice {
 public:
  // A controller's button also makes it the one that navigates.
  void Observe(const SDL_Event& event);

  // Once a frame. Until the first input, the glyphs are those of the first connected controller.
  void ApplyGlyphStyle() const;

  // The last input came from a controller.
  bool pad_input() const { return pad_input_; }
  // For a focus that the launcher moves by itself.
  bool ShowsFocusRing() const;

 private:
  static constexpr int kPushThreshold = 16000;

  void UseGamepad(uint32_t id);

  bool pad_input_ = false;
  bool keyboard_used_last_ = false;
  std::optional<int> gamepad_type_;  // An SDL_GamepadType.
  AxisWatch axes_{kPushThreshold};
};

}  // namespace launcher
