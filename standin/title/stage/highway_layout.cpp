#include "standin/title/stage/highway_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "standin/title/script_data.h"
#include "standin/title/script_globals.h"

namespace sample::stage {
namespace {

// The console's highway floats below the eye and runs away from it.
constexpr float kY = -3;
constexpr float kHalfWidth = 1.9f;
constexpr float kNearZ = 4.5f, kStrikeZ = 6.1f, kFarZ = 16;
constexpr float kScrollSeconds = 1.5f;

// The title defines every global that it reads here.
float Global(const Scripts& scripts, std::string_view path) {
  return static_cast<float>(script::ReadNumber(scripts.guest(), path).value());
}

uint32_t Channel(const Scripts& scripts, std::string_view path) {
  return static_cast<uint32_t>(Global(scripts, path));
}

}  // namespace

HighwayLayout LoadHighwayLayout(Scripts& scripts) {
  for (const char* global : {"highway_guitar1", "highway_normal", "difficulty_list_props"}) {
    scripts.Refer("load_highway", global);
  }
  const HighwayShape& console = kConsoleHighways[0];
  const float taper = 1 + Global(scripts, "highway_guitar1.widthoffsetfactor");
  const float size =
      Global(scripts, "highway_guitar1.highway_top_width") * taper / console.bottom_width();
  const float height = Global(scripts, "highway_guitar1.highway_height") / console.height;

  // The globals give a trapezium on the screen: its taper says how far away the far end is, and its
  // height where that end is seen.
  const float depth_power = std::log(taper) / std::log(1 + console.width_offset_factor);
  const float far_z = kStrikeZ * std::pow(kFarZ / kStrikeZ, depth_power);
  const float far_y = far_z * std::lerp(kY / kStrikeZ, kY / kFarZ, height);
  // Shrinking towards the eye changes nothing on the screen, and keeps it in front of the stage.
  const float shrink = std::min(kFarZ / far_z, 1.0f);

  return {
      .strike = Vec3{0, kY, kStrikeZ} * shrink,
      .run = Vec3{0, far_y - kY, far_z - kStrikeZ} * shrink,
      .half_width = kHalfWidth * size * shrink,
      .near_end = (kNearZ - kStrikeZ) / (std::max(far_z, kFarZ) - kStrikeZ),
      .note_size = size * shrink,
      .time_shown = Global(scripts, "difficulty_list_props.expert.scroll_time") / kScrollSeconds,
      .rgb = Channel(scripts, "highway_normal[0]") << 16 |
             Channel(scripts, "highway_normal[1]") << 8 | Channel(scripts, "highway_normal[2]"),
      .alpha = Global(scripts, "highway_normal[3]")};
}

}  // namespace sample::stage
