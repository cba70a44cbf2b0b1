/*
 * Builds the hall's geometry once, then places it for any given time and draws it. Free functions
 * shape each mesh in fixed coordinates, with y up and z growing from the crowd at 14 through the
 * stage front at 18 to the wall at 36. The constructor turns the shapes into meshes, and MoveTo
 * rebuilds two instance lists from the time alone, so time may also jump or run backwards. Lamps
 * and Beams read the seconds_ that MoveTo stored. Before the first MoveTo both lists are empty,
 * and Draw would show only the beams.
 */
#include "standin/title/stage/venue.h"

namespace sample::stage {
namespace {

constexpr float kFloorY = -7;
constexpr float kStageFrontZ = 18;
constexpr float kWallZ = 36;
constexpr float kHalfWidth = 46;  // Enough for the widest screens.
constexpr Vec3 kTruss = {0, 8.2f, 29};

constexpr uint32_t kMagenta = 0xFF3FA4, kCyan = 0x2FC8FF, kAmber = 0xFFB13C;
constexpr uint32_t kSteel = 0xB8BCC8, kBlack = 0x24242C, kBrass = 0xF0C050, kDrumShell = 0xC8283C;
constexpr uint32_t kDrumSkin = 0xF2EEE2;

constexpr uint32_t kSpotColors[] = {kMagenta, kAmber, kCyan, kMagenta, kAmber, kCyan};
constexpr int kLightBars = 28;
constexpr int kCrowdGroups = 3;
constexpr float kFanSpacing = 1.45f;

// Six spots give from_middle the values -2.5 to 2.5, so x runs from -17.5 to 17.5. AddTruss and
// Beams both ask here, which keeps a beam attached to its lamp.
Vec3 SpotPosition(size_t spot) {
  constexpr float kSpacing = 7;
  const float from_middle = static_cast<float>(spot) - (std::size(kSpotColors) - 1) / 2.0f;
  return kTruss + Vec3{from_middle * kSpacing, -1.2f, -0.5f};
}

Shapes Floor() {
  // Half of 36 - 18 is 9, which centres the floor at z 27. The turn stands last in the product, so
  // the panel is laid flat before it is scaled, and its depth belongs in the z slot.
  constexpr float kHalfDepth = (kWallZ - kStageFrontZ) / 2;
  Shapes shapes;
  shapes.AddPanel(Place({0, kFloorY, kStageFrontZ + kHalfDepth}, {kHalfWidth, 1, kHalfDepth}) *
                      TurnAboutX(kTurn / 4),
                  Rgba(0xFFFFFF), 9, 1.5f);
  return shapes;
}

Shapes Wall() {
  Shapes shapes;
  shapes.AddPanel(Place({0, kFloorY + 12, kWallZ}, {kHalfWidth, 12, 1}), Rgba(0x9890A0), 14, 4);
  return shapes;
}

Shapes Speakers() {
  constexpr float kHalfSide = 1.6f;
  Shapes shapes;
  for (const float side : {-1.0f, 1.0f}) {
    // Two by two boxes, with a fifth centred on top. Multiplying x by side mirrors the pile, so it
    // grows outwards on both sides in steps of one whole box, 3.2.
    for (const Vec3 slot : {Vec3{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 2}}) {
      const Matrix stack = Place({side * 14.5f, kFloorY + kHalfSide, 26}) * TurnAboutY(side * 0.2f);
      shapes.AddBox(stack * Place(Vec3{side * slot.x, slot.y} * (2 * kHalfSide),
                                  {kHalfSide, kHalfSide, kHalfSide}),
                    Rgba(0xFFFFFF));
    }
  }
  return shapes;
}

void AddDrum(Shapes& shapes, const Matrix& place, float radius, float half_depth) {
  shapes.AddCylinder(place * Place({}, {radius, half_depth, radius}), Rgba(kDrumShell));
  // Narrower than the shell but 0.03 longer at both ends, so the skin shows there instead of lying
  // level with the shell's caps.
  const float skin = radius * 0.9f;
  shapes.AddCylinder(place * Place({}, {skin, half_depth + 0.03f, skin}), Rgba(kDrumSkin));
}

void AddDrumKit(Shapes& shapes) {
  constexpr float kRiser = 1.3f;
  // The kit's origin is the top of the riser, at -7 + 2.6 = -4.4, so the drums' heights are
  // measured from where they stand.
  const Matrix kit = Place({0, kFloorY + 2 * kRiser, 30});
  shapes.AddBox(kit * Place({0, -kRiser, 0}, {6.5f, kRiser, 3}), Rgba(0x4A4658));
  shapes.AddBox(kit * Place({0, -0.1f, -3}, {6.5f, 0.07f, 0.05f}), Glowing(kCyan));
  AddDrum(shapes, kit * Place({0, 1.6f, -1}) * TurnAboutX(kTurn / 4), 1.6f, 0.9f);

  constexpr Outline kCymbal[] = {{0, 0.3f}, {0.25f, 0.12f}, {1.4f, 0}, {0, 0}};
  const Matrix tilt = TurnAboutX(-0.4f);
  for (const float side : {-1.0f, 1.0f}) {
    AddDrum(shapes, kit * Place({side * 1.05f, 3.8f, -0.6f}) * tilt, 0.85f, 0.5f);
    AddDrum(shapes, kit * Place({side * 3, 1.5f, -0.5f}) * TurnAboutX(-0.2f), 1.1f, 0.8f);
    shapes.AddCylinder(kit * Place({side * 4.5f, 2.4f, 0}, {0.06f, 2.4f, 0.06f}), Rgba(kSteel), 6);
    shapes.AddTurned(kit * Place({side * 4.5f, 4.8f, 0}) * tilt, kCymbal, Rgba(kBrass));
  }
}

void AddTruss(Shapes& shapes) {
  constexpr float kHalfHeight = 0.5f, kRod = 0.07f;
  for (const float y : {-kHalfHeight, kHalfHeight}) {
    shapes.AddBox(Place(kTruss + Vec3{0, y}, {kHalfWidth, kRod, kRod}), Rgba(kSteel));
  }
  for (float x = -kHalfWidth; x < kHalfWidth; x += 1.5f) {
    shapes.AddBox(Place(kTruss + Vec3{x}, {kRod, kHalfHeight, kRod}), Rgba(kSteel));
  }
  for (size_t spot = 0; spot < std::size(kSpotColors); ++spot) {
    const Matrix lamp = Place(SpotPosition(spot)) * TurnAboutX(0.7f);
    shapes.AddCylinder(lamp * Place({}, {0.55f, 0.6f, 0.55f}), Rgba(kBlack), 12);
    shapes.AddCylinder(lamp * Place({0, -0.6f}, {0.45f, 0.03f, 0.45f}), Glowing(kSpotColors[spot]),
                       12);
  }
}

Shapes Gear() {
  Shapes shapes;
  AddDrumKit(shapes);
  AddTruss(shapes);
  const Vec3 edge = {0, kFloorY, kStageFrontZ};
  // Its top is at -7.01, just under the floor at -7, so the two surfaces never share a plane.
  shapes.AddBox(Place(edge + Vec3{0, -3, 0.1f}, {kHalfWidth, 2.99f, 0.1f}), Rgba(kBlack));
  shapes.AddBox(Place(edge, {kHalfWidth, 0.04f, 0.06f}), Glowing(kMagenta));
  return shapes;
}

// One unit wide and high, standing on the origin.
Shapes LightBar() {
  Shapes shapes;
  shapes.AddPanel(Place({0, 0.5f}, {0.5f, 0.5f, 1}), Glowing(0xFFFFFF));
  // Only the foot is darkened. Because the bar stands on the origin, LightBarAt can stretch it in
  // y and the foot stays where it is.
  for (Vertex& corner : shapes.vertices) {
    if (corner.position.y < 0.5f) corner.color = Glowing(0x302848);
  }
  return shapes;
}

// Hanging from the origin.
Shapes MirrorBall() {
  constexpr uint32_t kMirrors[] = {Rgba(0xFFFFFF, 0xE0), Rgba(0xB0B8D0, 0x20), Rgba(0xE0E8FF, 0x60),
                                   Rgba(0x8890B0), Rgba(0xFFD8F0, 0x90)};
  Shapes shapes;
  shapes.AddBall(Place({0, -3}, {1.4f, 1.4f, 1.4f}), 0, 20);
  // Faceted before the rod is added, so the rod keeps its plain steel. The rod reaches down to -2,
  // inside the ball, whose top is at -1.6.
  shapes.Facet(kMirrors);
  shapes.AddCylinder(Place({0, -1}, {0.04f, 1, 0.04f}), Rgba(kSteel), 6);
  return shapes;
}

// Every third person of the front row; the groups jump out of step.
Shapes Fans() {
  constexpr uint32_t kInTheDark = Rgba(0x2A2840);
  constexpr float kSpacing = kFanSpacing * kCrowdGroups;
  Shapes shapes;
  // Ten figures 4.35 apart, from -21.75 to 17.4. MoveTo places this mesh three times, shifted by
  // 0, 1.45 and 2.9, which fills the gaps and makes thirty people.
  for (int fan = -5; fan < 5; ++fan) {
    const Vec3 head = {static_cast<float>(fan) * kSpacing, 0.25f * Wave(fan, 2.7)};
    shapes.AddBall(Place(head, {0.42f, 0.5f, 0.42f}), kInTheDark);
    shapes.AddBall(Place(head + Vec3{0, -1.75f}, {0.9f, 1.35f, 0.5f}), kInTheDark);
  }
  return shapes;
}

// The bars stand along the wall, from magenta to cyan, and rise and fall like a level meter.
Instance LightBarAt(const Mesh& mesh, int bar, double seconds) {
  constexpr float kHalfRow = 14, kFootY = -4, kWidth = 0.72f;
  // Runs from 0 at the first bar to exactly 1 at the last, hence the minus one. A single bar would
  // divide zero by zero.
  const float across = static_cast<float>(bar) / (kLightBars - 1);
  const float swell = 2.2f * Wave(seconds, 4 * kSecondsPerBeat, across * 2);
  const float pulse = 1.3f * Wave(seconds, kSecondsPerBeat, bar * 0.37);
  d3d::Color tint;
  for (size_t i = 0; i < tint.size(); ++i) {
    tint[i] = std::lerp(Tint(kMagenta)[i], Tint(kCyan)[i], across);
  }
  const Vec3 foot = {std::lerp(-kHalfRow, kHalfRow, across), kFootY, kWallZ - 0.2f};
  return {&mesh, Place(foot, {kWidth, 6.5f + swell + pulse, 1}), tint};
}

}  // namespace

Venue::Venue(d3d::Device& device, const Textures& textures)
    : glow_(textures.glow),
      floor_(device, Floor(), textures.planks),
      wall_(device, Wall(), textures.bricks),
      speakers_(device, Speakers(), textures.speaker),
      gear_(device, Gear(), textures.white),
      light_bar_(device, LightBar(), textures.white),
      mirror_ball_(device, MirrorBall(), textures.white),
      fans_(device, Fans(), textures.white) {}

// The instances point at this object's own meshes. A span from shadow_casters() must not be kept
// across a call, as refilling the list may move its storage.
void Venue::MoveTo(double seconds) {
  seconds_ = seconds;
  constexpr double kSecondsPerBallTurn = 9;
  // The whole turns are dropped in double, before narrowing, so the motion stays smooth after
  // hours of running. At 20 s, 20 / 9 = 2.22 leaves 0.22 of a turn.
  const auto turned = static_cast<float>(std::fmod(seconds / kSecondsPerBallTurn, 1));
  casters_ = {{&speakers_}, {&gear_}, {&mirror_ball_, Place(kTruss) * TurnAboutY(turned * kTurn)}};

  others_.clear();
  for (int group = 0; group < kCrowdGroups; ++group) {
    // The absolute value folds the wave's lower half upwards, so a group never sinks below -7.2.
    const float jump = std::abs(Wave(seconds, 2 * kSecondsPerBeat, 0.13 * group));
    const Vec3 place = {kFanSpacing * static_cast<float>(group), -7.2f + 0.3f * jump,
                        14.0f + group % 2};
    others_.push_back({&fans_, Place(place)});
  }
  for (int bar = 0; bar < kLightBars; ++bar) {
    others_.push_back(LightBarAt(light_bar_, bar, seconds));
  }
  others_.insert(others_.end(), {{&floor_}, {&wall_}});
}

std::array<Lamp, 2> Venue::Lamps() const {
  constexpr float kReach = 24;
  const float sway = 3 * Wave(seconds_, 16 * kSecondsPerBeat);
  return {{{{-13 + sway, 1, 22}, kReach, {1.5f, 0.25f, 0.95f}},
           {{13 - sway, 1, 22}, kReach, {0.15f, 1.0f, 1.6f}}}};
}

// Each is a stretched slice of the glow, whose soft rim becomes the beam's edge.
std::vector<Vertex> Venue::Beams() const {
  constexpr int kSteps = 24;  // Short steps hide that the texture is mapped flat onto each.
  std::vector<Vertex> quads;
  for (size_t spot = 0; spot < std::size(kSpotColors); ++spot) {
    const Vec3 source = SpotPosition(spot) + Vec3{0, -0.45f, -0.6f};
    const Vec3 landing = {source.x * 0.7f + 6 * Wave(seconds_, 12 * kSecondsPerBeat, spot * 0.3),
                          kFloorY, 22};
    // At step 12 along is 0.5, so the half-width is 2.85 and the alpha 88, half of 0xB0; at the
    // landing the alpha is 0. A side of -1 or 1 gives a u of 0 or 1, across the glow's middle row.
    const auto corner = [&](int step, float side) -> Vertex {
      const float along = static_cast<float>(step) / kSteps;
      const Vec3 middle = source + (landing - source) * along;
      const auto alpha = static_cast<uint32_t>(0xB0 * (1 - along));
      return {middle + Vec3{side * std::lerp(0.7f, 5.0f, along)},
              {},
              0.5f + side / 2,
              0.5f,
              Rgba(kSpotColors[spot], alpha)};
    };
    for (int step = 0; step < kSteps; ++step) {
      quads.insert(quads.end(),
                   {corner(step, -1), corner(step, 1), corner(step + 1, 1), corner(step + 1, -1)});
    }
  }
  return quads;
}

// The beams come last because they are blended with what has already been drawn.
void Venue::Draw(Painter& painter) const {
  painter.DrawLit(casters_);
  painter.DrawLit(others_);
  painter.DrawBlended(Beams(), glow_, kLightBlend);
}

}  // namespace sample::stage
