/*
 * Gives follower draws previous positions taken from the bands beneath them. A first pass collects
 * the usable bands and sorts them by current height; a second looks up the surface under each
 * follower vertex and overwrites its entry in `previous`. With fewer than two bands there is no
 * slope to follow, and the draws stay as they were.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "src/rendering/game_profile.h"

namespace {

// Bands are the quads that scroll down the highway; followers are drawn on top of them.
constexpr uint64_t kBandKey = 0x73EFF373B3E69DBD;
constexpr uint64_t kFollowerKey = 0x2083CCDCA7046959;
constexpr float kMinWidth = 1.0f;  // Pixels.

// The highway's surface at one height.
struct Band {
  float cur_y;
  float prev_y;
  float x_min;
  float x_max;
};

std::optional<Band> BandOf(const kestrane::OverlayDrawView& draw) {
  constexpr uint32_t kCorners = 4;
  // An unmatched draw is left out because its previous corners are needed for prev_y.
  if (draw.key != kBandKey || !draw.matched || draw.vertex_count != kCorners) return std::nullopt;
  Band band{0, 0, draw.current[0], draw.current[0]};
  for (uint32_t i = 0; i < kCorners; ++i) {
    band.cur_y += draw.current[2 * i + 1] / kCorners;
    band.prev_y += draw.previous[2 * i + 1] / kCorners;
    band.x_min = std::min(band.x_min, draw.current[2 * i]);
    band.x_max = std::max(band.x_max, draw.current[2 * i]);
  }
  const bool moved_down = band.prev_y < band.cur_y;
  return moved_down && band.x_max - band.x_min > kMinWidth ? std::optional(band) : std::nullopt;
}

// Interpolates between two or more bands sorted by height, and extrapolates beyond them.
Band SurfaceAt(const std::vector<Band>& bands, float y) {
  // The first and last bands are kept out of the search, so `below` always has a neighbour above
  // it. Beyond the ends t leaves 0 to 1: with bands at 100 and 200, y = 250 gives t = 1.5.
  const auto below =
      std::ranges::lower_bound(bands.begin() + 1, bands.end() - 1, y, {}, &Band::cur_y);
  const Band& above = *(below - 1);
  const float t =
      below->cur_y == above.cur_y ? 0 : (y - above.cur_y) / (below->cur_y - above.cur_y);
  const auto mix = [&](float Band::*field) {
    return above.*field + t * ((*below).*field - above.*field);
  };
  return {y, mix(&Band::prev_y), mix(&Band::x_min), mix(&Band::x_max)};
}

}  // namespace

void ProfileFixup(std::span<const kestrane::OverlayDrawView> draws) {
  static std::vector<Band> bands;  // Only the renderer thread comes here.
  bands.clear();
  for (const kestrane::OverlayDrawView& draw : draws) {
    if (const auto band = BandOf(draw)) bands.push_back(*band);
  }
  if (bands.size() < 2) return;
  std::ranges::sort(bands, {}, &Band::cur_y);

  for (const kestrane::OverlayDrawView& draw : draws) {
    if (draw.key != kFollowerKey) continue;
    for (uint32_t i = 0; i < draw.vertex_count; ++i) {
      const Band now = SurfaceAt(bands, draw.current[2 * i + 1]);
      // The current bands also serve as the outline at the earlier height, so this second lookup
      // reads only the edges.
      const Band before = SurfaceAt(bands, now.prev_y);
      const float width = now.x_max - now.x_min;
      // A vertex at x = 125 between edges 100 and 200 lies 0.25 across; between earlier edges 120
      // and 180 that becomes 135.
      const float across = width > kMinWidth ? (draw.current[2 * i] - now.x_min) / width : 0.5f;
      draw.previous[2 * i] = before.x_min + across * (before.x_max - before.x_min);
      draw.previous[2 * i + 1] = now.prev_y;
    }
  }
}
