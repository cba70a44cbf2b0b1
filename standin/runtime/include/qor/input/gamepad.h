// The state of one of the console's controllers.
#pragma once

#include <cstdint>

namespace qor::input {

inline constexpr uint32_t kUserCount = 4;

// The results of asking for a state.
inline constexpr uint32_t kInputSuccess = 0;
inline constexpr uint32_t kInputNotConnected = 0x48F;

enum Button : uint16_t {
  kButtonDpadUp = 0x0001,
  kButtonDpadDown = 0x0002,
  kButtonDpadLeft = 0x0004,
  kButtonDpadRight = 0x0008,
  kButtonStart = 0x0010,
  kButtonBack = 0x0020,
  kButtonLeftThumb = 0x0040,
  kButtonRightThumb = 0x0080,
  kButtonLeftShoulder = 0x0100,
  kButtonRightShoulder = 0x0200,
  kButtonA = 0x1000,
  kButtonB = 0x2000,
  kButtonX = 0x4000,
  kButtonY = 0x8000,
};

struct X_INPUT_GAMEPAD {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;

  bool operator==(const X_INPUT_GAMEPAD&) const = default;
};

struct X_INPUT_STATE {
  uint32_t packet_number = 0;  // Rises whenever the gamepad's state changes.
  X_INPUT_GAMEPAD gamepad;
};

}  // namespace qor::input
