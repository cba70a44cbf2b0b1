/*
 * Supplies the achievements and pictures of the one title it knows, and nothing for others. The
 * icons are not stored but computed pixel by pixel: BadgeCoverage measures how far a pixel is from
 * a star and a ring, and PaintBadge turns that into colour.
 */
#include "standin/runtime/system/title_resources.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::system {
namespace {

constexpr uint32_t kSampleTitleId = 0x48560001;

// An icon: a ring around a star.
struct Badge {
  uint32_t rgb;
  int points;
};

struct Row {
  uint32_t gamerscore;
  bool secret;
  Badge badge;
  const char* label;
  const char* description;
  const char* unachieved_description;
};

// An achievement's id is its row, counted from 1.
constexpr Row kSampleAchievements[] = {
    {10, false, {0xF5B43C, 5}, "Sound Check", "Stepped onto the stage.", "Step onto the stage."},
    {15, false, {0x4CC96A, 4}, "Opening Act", "Played a song to its end.", "Finish a song."},
    {20, false, {0xE5484D, 6}, "On a Roll", "Hit 100 notes in a row.", "Hit 100 notes in a row."},
    {25, false, {0x3E8BFF, 8}, "Star Struck", "Lit up the highway.", "Use Star Power."},
    {30,
     false,
     {0xFF8A3C, 3},
     "Power Trio",
     "Played in a band of three.",
     "Play with two friends."},
    {40, false, {0x2CC7C0, 7}, "Road Worn", "Played every venue.", "Play every venue."},
    {50, false, {0xB06CF0, 9}, "Headliner", "Topped the bill in Ostrevan.", "Finish the tour."},
    {100,
     false,
     {0xFFE066, 12},
     "Flawless",
     "Missed no note of a song.",
     "Miss no note of a song."},
    {15, true, {0xF06CB0, 4}, "Night Owl", "Played an encore after midnight.", ""},
    {20, true, {0x9AA7B8, 6}, "Unplugged", "Held a sustain through a power cut.", ""},
};
constexpr Badge kSampleTitleBadge = {0xF5B43C, 8};

// How much of the pixel at (x, y), from -1 to 1, the ring and the star cover.
float BadgeCoverage(float x, float y, int points) {
  constexpr float kRingRadius = 0.82f, kRingHalfWidth = 0.05f;
  constexpr float kTipRadius = 0.62f, kNotchRadius = 0.28f;
  constexpr float kPixelsPerUnit = kAchievementIconSize / 2.0f;

  // Fold the plane into the wedge between one tip and the next notch, and measure to that edge.
  const float wedge = std::numbers::pi_v<float> / static_cast<float>(points);
  const float radius = std::hypot(x, y);
  // Angle 0 points up, since y grows downwards, so one tip is at the top. With 5 points the wedge
  // is 36 degrees, and an angle of 100 folds to 100 - 72 = 28.
  const float angle = std::abs(std::remainder(std::atan2(x, -y), 2 * wedge));
  const float edge_x = kNotchRadius * std::cos(wedge) - kTipRadius;
  const float edge_y = kNotchRadius * std::sin(wedge);
  // The signed distance from the line between tip and notch, by a cross product: negative inside
  // the star, as at the centre, and positive outside.
  const float outside_star =
      (edge_y * (radius * std::cos(angle) - kTipRadius) - edge_x * radius * std::sin(angle)) /
      std::hypot(edge_x, edge_y);
  const float outside_ring = std::abs(radius - kRingRadius) - kRingHalfWidth;
  // The smaller distance joins the two shapes. Counted in pixels, an edge through the pixel's
  // centre gives 0.5, and half a pixel further in gives 1, which smooths the outline.
  return std::clamp(0.5f - std::min(outside_star, outside_ring) * kPixelsPerUnit, 0.0f, 1.0f);
}

std::vector<uint8_t> PaintBadge(Badge badge) {
  const auto centred = [](uint32_t pixel) {
    // Adding a half takes the pixel's middle, so the picture is symmetric about 0.
    return (static_cast<float>(pixel) + 0.5f) * 2 / kAchievementIconSize - 1;
  };
  std::vector<uint8_t> rgba;
  for (uint32_t row = 0; row < kAchievementIconSize; ++row) {
    for (uint32_t column = 0; column < kAchievementIconSize; ++column) {
      const float x = centred(column), y = centred(row);
      // Fades from 0.3 at the top to 0.1 at the bottom. Halfway down, a half-covered pixel gets a
      // light of 0.2 + 0.8 * 0.5 = 0.6.
      const float backdrop = 0.2f - 0.1f * y;
      const float light = std::lerp(backdrop, 1.0f, BadgeCoverage(x, y, badge.points));
      // Red, green, blue, the order in which the bytes are stored; the opaque alpha follows.
      for (const int shift : {16, 8, 0}) {
        rgba.push_back(static_cast<uint8_t>(static_cast<float>(badge.rgb >> shift & 0xFF) * light));
      }
      rgba.push_back(0xFF);
    }
  }
  return rgba;
}

}  // namespace

TitleResources ResourcesOfTitle(uint32_t title_id) {
  TitleResources resources;
  if (title_id != kSampleTitleId) return resources;
  resources.picture = PaintBadge(kSampleTitleBadge);
  for (const Row& row : kSampleAchievements) {
    // The id is taken from the size before the row is added, so the first is 1. A row inserted in
    // the middle of the table would renumber those after it.
    resources.achievements.push_back({
        .id = static_cast<uint32_t>(resources.achievements.size() + 1),
        .gamerscore = row.gamerscore,
        .flags = row.secret ? 0 : kAchievementShownWhileLocked,
        .label = row.label,
        .description = row.description,
        .unachieved_description = row.unachieved_description,
        .icon = PaintBadge(row.badge),
    });
  }
  return resources;
}

}  // namespace qor::system
