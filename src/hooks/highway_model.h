// The mathematics of the game's note highway. Lengths are pixels of its 1280 x 720 layout.
//
// The game divides a highway into 1024 steps from the far end to the strike line. The first has
// size 1, and each further one (previous size x perspective factor) ^ perspective exponent.
#pragma once

#include <string_view>

namespace halvorn::mods {

inline constexpr double kScreenCenterX = 640;
inline constexpr double kHighwayBottomY = 655;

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

// With its perspective and its length in time multiplied by these ratios. The bottom width stays.
HighwayShape ReshapeHighway(const HighwayShape& shape, double perspective, double length);

// The speed of the notes at the strike line under that perspective, relative to the shape's own.
double StrikeLineSpeed(const HighwayShape& shape, double perspective);

}  // namespace halvorn::mods
