// Which physical controls of a controller press each button of the game's Xbox 360 controller.
// Defaults come first, then gamepad_remap (sections for "*" and for pad types such as "ps4"), then
// the controller's own section of gamepad_device_remap: "aa:bb:cc:a=east,b=south|paddle2".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct LauncherOptions;

// A control's code is its SDL_GamepadButton, or one of these.
inline constexpr int kLeftTriggerCode = 32;
inline constexpr int kRightTriggerCode = 33;

// Bit n stands for the control of code n.
using ControlMask = uint64_t;

// Empty for a code that is no control.
std::string_view ControlCodeName(int code);
std::optional<int> FindControl(std::string_view name);
std::optional<int> LowestControl(ControlMask mask);

enum class PadSlot { kA, kB, kX, kY, kLb, kRb, kLt, kRt, kLs, kRs, kStart, kBack, kGuide };
inline constexpr size_t kPadSlotCount = 13;
using PadMasks = std::array<ControlMask, kPadSlotCount>;

// What the options know a controller by.
struct PadIdentity {
  std::string type_name;  // SDL's, or "standard".
  std::string key;
};

// The defaults, the "*" sections, and those of the pad type if one is given.
PadMasks ParseRemap(std::string_view remap, std::string_view type_name = {});
PadMasks ReadPadMasks(const LauncherOptions& options, const PadIdentity& pad);

// Gives the control to the slot; a slot that held it gets this slot's old one in exchange. False
// when there was nothing to change.
bool AssignPadButton(LauncherOptions& options, const PadIdentity& pad, PadSlot slot, int code);
void ClearPadSlot(LauncherOptions& options, const PadIdentity& pad, PadSlot slot);
// Makes the controller follow the "*" sections, and forgets its calibrations.
void ResetPad(LauncherOptions& options, const PadIdentity& pad);

}  // namespace launcher
