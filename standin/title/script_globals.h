#pragma once

#include <string_view>

#include "standin/title/script_heap.h"

namespace sample {

// The shape of a highway as its script global gives it. Lengths are pixels of the game's
// 1280 x 720 layout.
struct HighwayShape {
  double bottom_width() const { return top_width * (1 + width_offset_factor); }

  std::string_view name;  // Of the script global.
  double height;
  double top_width;
  double width_offset_factor;
  double whammy_width_offset;
  double perspective_factor;
  double perspective_exponent;
};

// For one, two and three players. The game holds these as floats.
inline constexpr HighwayShape kConsoleHighways[] = {
    {"highway_guitar1", 350, 160, 2.2f, 2.2f, 1.00108f, 1.00125f},
    {"highway_guitar2", 270, 170, 1.33f, 1.5f, 1.00096f, 1.00098f},
    {"highway_guitar3", 270, 152, 1.2f, 1.4f, 1.00087f, 1.00095f},
};

// The title's script data: highways, colours, scroll times and the HUD's layout, as on the console.
void DefineGlobals(ScriptHeap& heap);

}  // namespace sample
