// What a guitar's and a drum kit's controls are called, in the launcher's five languages, and which
// input of the game's controller each of them is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "launcher/options/keybinds.h"
#include "launcher/text/language.h"

namespace launcher {

struct PadLabel {
  KeyboardControl control;
  std::string_view glyph;  // A marker's short text; empty for the coloured frets and pads.
  uint32_t fill;           // 0xRRGGBB.
  uint32_t ink;
  std::string_view label;
  std::string_view gamepad_label = {};  // The same control on a gamepad, where it has a name.
};

struct PadLabelGroup {
  std::string_view title;
  std::vector<PadLabel> items;
};

using PadLabels = std::vector<PadLabelGroup>;

inline constexpr uint32_t kGreenLane = 0x3FAE5F;
inline constexpr uint32_t kRedLane = 0xD9443A;
inline constexpr uint32_t kYellowLane = 0xE8C547;
inline constexpr uint32_t kBlueLane = 0x3E82D6;
inline constexpr uint32_t kOrangeLane = 0xEB8A35;

const PadLabels& GuitarPadLabels(Language language);
const PadLabels& DrumPadLabels(Language language, bool four_lanes);

// Null when the instrument has no such control.
const PadLabel* FindPadLabel(const PadLabels& labels, KeyboardControl control);

}  // namespace launcher
