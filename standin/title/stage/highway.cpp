/*
 * Draws a scrolling strip, the notes that move down it and the frets that light up as notes reach
 * them. Time becomes steps of half a beat: the whole part picks entries of a repeating pattern,
 * and the fraction slides notes and surface together. Nothing is kept between frames. The painter
 * must have its view set before Draw.
 */
#include "standin/title/stage/highway.h"

#include <algorithm>

#include "standin/title/stage/venue.h"

namespace sample::stage {
namespace {

constexpr uint32_t kLaneColors[kLanes] = {0x3CD24C, 0xF0404A, 0xF5D73C, 0x3E8BFF, 0xFF8A3C};

// A bit for each lane, and a step for each half beat.
constexpr uint8_t kRiff[] = {0b00001, 0b00010, 0b00100, 0b01010, 0b10000, 0b01000, 0b00101, 0,
                             0b00010, 0b00100, 0b10001, 0b01000, 0b00100, 0b00011, 0b11000, 0};
constexpr double kSecondsPerStep = kSecondsPerBeat / 2;

// In units of `across`, whose full width is 2. The rails take their share on both sides and the
// lanes split the rest, as the Highway pattern in textures.cpp does.
constexpr float kLaneWidth = 2 * (1 - 2 * kRailShare) / kLanes;
constexpr float kFadeStart = 0.596f;
constexpr float kConsoleStepsShown = 8.25f;

float StepsShown(const HighwayLayout& layout) {
  return kConsoleStepsShown * layout.time_shown;
}

// With five lanes, lanes 0 to 4 lie at -2 to 2 lane widths from the middle.
Vec3 LanePoint(const HighwayLayout& layout, int lane, float along) {
  return layout.Point(static_cast<float>(lane - kLanes / 2) * kLaneWidth, along);
}

Matrix PlaceSized(Vec3 at, float size) {
  return Place(at, {size, size, size});
}

// From 1 where it is whole to 0 at the far end.
float Presence(float along) {
  return std::clamp((1 - along) / (1 - kFadeStart), 0.0f, 1.0f);
}

Shapes Turned(std::initializer_list<Outline> outline, uint32_t color) {
  Shapes shapes;
  shapes.AddTurned({}, outline, color);
  return shapes;
}

std::vector<Vertex> Surface(const HighwayLayout& layout, double steps) {
  // One repeat of the texture covers two steps. Taking the fraction while still in double
  // precision keeps a long run from scrolling in jerks.
  const auto scrolled = static_cast<float>(std::fmod(steps / 2, 1));
  constexpr float kEdgeU = 0.495f;  // Short of the edge, where the texture would wrap round.
  const auto corner = [&](float side, float along) -> Vertex {
    return {layout.Point(side, along),
            {},
            0.5f + side * kEdgeU,
            along * StepsShown(layout) / 2 + scrolled,
            Rgba(layout.rgb, static_cast<uint32_t>(layout.alpha * Presence(along)))};
  };
  // Two quads, because alpha is interpolated in a straight line: the near one stays whole and the
  // far one carries the fade.
  return {corner(-1, 1),
          corner(1, 1),
          corner(1, kFadeStart),
          corner(-1, kFadeStart),
          corner(-1, kFadeStart),
          corner(1, kFadeStart),
          corner(1, layout.near_end),
          corner(-1, layout.near_end)};
}

bool HasNote(int64_t step, int lane) {
  return kRiff[step % std::size(kRiff)] >> lane & 1;
}

}  // namespace

Highway::Highway(d3d::Device& device, const Textures& textures, const HighwayLayout& layout)
    : layout_(layout),
      surface_(textures.highway),
      glow_(textures.glow),
      note_(device,
            Turned({{0, 0.13f}, {0.18f, 0.13f}, {0.29f, 0.06f}, {0.3f, 0}}, Rgba(0xFFFFFF, 0x90)),
            textures.white),
      note_cap_(device, Turned({{0, 0.17f}, {0.1f, 0.16f}, {0.14f, 0.13f}}, Rgba(0xFFFFFF, 0xC0)),
                textures.white),
      fret_(device,
            Turned({{0.23f, 0.01f}, {0.26f, 0.05f}, {0.31f, 0.05f}, {0.34f, 0}}, Glowing(0xFFFFFF)),
            textures.white) {}

void Highway::Draw(Painter& painter, double seconds) const {
  const double steps = seconds / kSecondsPerStep;
  const auto last_played = static_cast<int64_t>(steps);
  const auto since_played = static_cast<float>(steps - static_cast<double>(last_played));

  std::vector<Instance> solids;
  Shapes flashes;
  for (int lane = 0; lane < kLanes; ++lane) {
    const float flash = HasNote(last_played, lane) ? 1 - since_played : 0;
    const Vec3 fret = LanePoint(layout_, lane, 0);
    solids.push_back({&fret_, PlaceSized(fret, layout_.note_size),
                      Tint(kLaneColors[lane], 0.55f + 0.45f * flash)});
    if (flash > 0) {
      flashes.AddPanel(
          PlaceSized(fret, layout_.note_size) * Place({0, 0.35f, -0.35f}, {0.75f, 0.9f, 1}),
          Rgba(kLaneColors[lane], static_cast<uint32_t>(0xFF * flash)));
    }

    // The current step has been played, so notes start one step ahead. With 8.25 steps shown and
    // half a step gone, step 8 lies at 7.5 / 8.25 = 0.91, and step 9, at 1.03, ends the loop.
    for (int ahead = 1;; ++ahead) {
      const float along = (static_cast<float>(ahead) - since_played) / StepsShown(layout_);
      if (along >= 1) break;
      if (!HasNote(last_played + ahead, lane)) continue;
      // Full size until Presence drops below a half, at about 0.8, then shrinking to nothing.
      const float size = std::min(2 * Presence(along), 1.0f) * layout_.note_size;
      const Matrix place = PlaceSized(LanePoint(layout_, lane, along), size);
      solids.insert(solids.end(), {{&note_, place, Tint(kLaneColors[lane])}, {&note_cap_, place}});
    }
  }

  // The surface writes no depth, so the solids drawn after it cover it. The flashes add light to
  // what is already there and come last.
  painter.DrawBlended(Surface(layout_, steps), surface_, d3d::kAlphaBlend);
  painter.DrawLit(solids);
  painter.DrawBlended(flashes.vertices, glow_, kLightBlend);
}

}  // namespace sample::stage
