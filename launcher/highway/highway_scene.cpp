/*
 * Turns a look and a clock time into a flat list of textured quads. HighwayCurveCache supplies a
 * curve, a table from equal time steps to depth g, with 0 at the far end and 1 at the strike line.
 * SceneBuilder places everything through it: seconds ahead become a depth, and Projection turns
 * that depth into a width and a point in the picture. Quads are appended in drawing order, so the
 * order of calls in Build decides what covers what. The curve passed in must outlive the build,
 * because both SceneBuilder and Projection hold references to it.
 */
#include "launcher/highway/highway_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "launcher/highway/preview_images.h"

namespace launcher::highway {
namespace {

constexpr double kModelHeight = 560;
constexpr double kStrikeLine = 515;
constexpr double kNearDistance = 350;  // The far distance of a highway of length 1.
// At scale 1 this puts the far end at 515 - 605 = -90, so 90 units above the picture's top edge.
constexpr double kFarLimit = 605;      // The far end may reach this far above the strike line.
constexpr double kLengthStep = 0.05;
constexpr double kLengthEpsilon = 1.000000001;
constexpr double kBandBelowStrike = 45;  // Reaches the picture's bottom edge at scale 1.
constexpr double kLaneSpacing = 0.18;    // Of the highway's width.
constexpr int kStripQuads = 16;
constexpr int kSurfaceStrips = 64;
constexpr int kSustainQuads = 12;
// A whole number of 4-second bars (64) and of half-second beats, so notes and beat lines don't
// jump when the time wraps. Wrapping also keeps the time small enough for a float to hold fine
// fractions of a second.
constexpr double kAnimationPeriod = 256;  // Seconds after which the animation repeats.
constexpr double kSecondsShown = 1.5;     // At length 1 without keep speed.
constexpr float kBarSeconds = 4;

constexpr uint32_t Color(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

constexpr uint32_t kWhite = Color(255, 255, 255, 255);
constexpr uint32_t kStringColor = Color(255, 255, 255, 110);
constexpr uint32_t kBeatLineColor = Color(255, 255, 255, 150);
constexpr uint32_t kRailColor = Color(255, 255, 255, 230);
constexpr uint32_t kStrikeBarColor = Color(255, 255, 255, 220);
constexpr uint32_t kLaneColors[] = {Color(40, 200, 70, 255), Color(230, 50, 50, 255),
                                    Color(245, 205, 40, 255), Color(50, 120, 240, 255),
                                    Color(245, 130, 30, 255)};

struct PreviewNote {
  float time;  // Seconds into the bar.
  int lane;    // 0 to 4, from the left.
  float sustain;
};

constexpr PreviewNote kNotes[] = {{0.0f, 0, 0},  {0.5f, 1, 0}, {1.0f, 2, 0},
                                  {1.25f, 3, 0}, {1.5f, 4, 0}, {2.0f, 2, 0.75f},
                                  {3.0f, 1, 0},  {3.0f, 3, 0}, {3.5f, 0, 0}};

// Where the scene's model units land in the picture.
class Projection {
 public:
  Projection(const SceneRect& rect, const HighwayCurve& curve, double scale)
      : units_(static_cast<double>(rect.max.y - rect.min.y) / kModelHeight),
        center_((rect.min.x + rect.max.x) / 2.0),
        top_(rect.min.y),
        scale_(scale),
        curve_(curve) {}

  // The highway's width at depth g.
  double Width(double g) const { return (kStrikeWidth - curve_.far_width) * g + curve_.far_width; }
  // Depth g, `across` units from the centre line and `down` units below it.
  ScenePoint At(double g, double across, double down = 0) const {
    // The scale works around the strike line and the centre line, so g = 1 stays at 515 units at
    // any scale. For a picture 560 pixels tall at scale 1 and a far distance of 350, g = 0 lands
    // at 515 - 350 = 165.
    return {static_cast<float>(center_ + units_ * scale_ * across),
            static_cast<float>(
                top_ + units_ * (kStrikeLine + scale_ * (curve_.far_distance * (g - 1) + down)))};
  }

 private:
  // Pixels per model unit, taken from the height alone; the rectangle's width merely decides where
  // the centre line runs.
  double units_;
  double center_;
  double top_;
  double scale_;
  const HighwayCurve& curve_;
};

constexpr std::array<ScenePoint, 4> kWholeTexture = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

std::array<ScenePoint, 4> BoxUv(const HighwayTexture& t) {
  return {{{t.left, t.top}, {t.right, t.top}, {t.right, t.bottom}, {t.left, t.bottom}}};
}

class SceneBuilder {
 public:
  SceneBuilder(const SceneInput& input, const HighwayCurve& curve, std::vector<SceneQuad>& quads)
      : input_(input),
        curve_(curve),
        at_(input.rect, curve, input.look.scale),
        quads_(quads),
        time_(static_cast<float>(std::fmod(input.time, kAnimationPeriod))),
        repeats_(curve.length * kSecondsShown),
        shown_(input.look.keep_speed ? curve.speed_ratio * repeats_ : repeats_),
        band_end_(1 + kBandBelowStrike / curve.far_distance) {}

  void Build() {
    Surface();
    Strings();
    BeatLines();
    Rails();
    StrikeBar();
    Frets();
    Notes();
  }

 private:
  const HighwayTexture& Slot(size_t slot) const { return input_.slots[slot]; }
  TextureHandle SurfaceTexture() const {
    return input_.picture ? input_.picture : Slot(kSurfaceSlot).texture;
  }

  // Depth of what lies `ahead` seconds before the strike line.
  double DepthAhead(double ahead) const { return curve_.Depth((1 - ahead / shown_) * kCurveSteps); }

  void Add(TextureHandle texture, const std::array<ScenePoint, 4>& corners,
           const std::array<ScenePoint, 4>& uv, uint32_t color) {
    // An empty slot drops its layer here, so the drawing methods need no checks of their own.
    if (texture == 0) return;
    quads_.push_back({texture, corners, uv, color});
  }
  void AddRect(TextureHandle texture, ScenePoint min, ScenePoint max,
               const std::array<ScenePoint, 4>& uv, uint32_t color) {
    Add(texture, {{min, {max.x, min.y}, max, {min.x, max.y}}}, uv, color);
  }
  // A band along the highway from depth `far` to depth `near`, centred at `center(g)` units.
  template <typename Center, typename Half>
  void AddAlong(TextureHandle texture, double far, double near, Center center, Half half,
                const std::array<ScenePoint, 4>& uv, uint32_t color) {
    const double cf = center(far), cn = center(near), hf = half(far), hn = half(near);
    Add(texture,
        {{at_.At(far, cf - hf), at_.At(far, cf + hf), at_.At(near, cn + hn),
          at_.At(near, cn - hn)}},
        uv, color);
  }

  // The stretch from depth ga (farther) to gb, as quads side by side, so that the texture
  // follows the narrowing highway.
  void DrawHighwayStrip(double ga, double gb, double va, double vb) {
    const TextureHandle texture = SurfaceTexture();
    const uint32_t tint = SurfaceTint(input_.look, input_.picture != 0);
    const double wa = at_.Width(ga), wb = at_.Width(gb);
    for (int i = 1; i <= kStripQuads; ++i) {
      const double ul = (i - 1.0) / kStripQuads, ur = static_cast<double>(i) / kStripQuads;
      const auto u = [](double value) { return static_cast<float>(value); };
      Add(texture,
          {{at_.At(ga, (ul - 0.5) * wa), at_.At(ga, (ur - 0.5) * wa), at_.At(gb, (ur - 0.5) * wb),
            at_.At(gb, (ul - 0.5) * wb)}},
          {{{u(ul), u(va)}, {u(ur), u(va)}, {u(ur), u(vb)}, {u(ul), u(vb)}}}, tint);
    }
  }

  // The texture repeats `repeats_` times along the highway and moves one repetition a second
  // (with keep speed, one in speed_ratio seconds).
  void Surface() {
    // `shown_` is `repeats_` or speed_ratio times it, so this is the time, or the time over
    // speed_ratio, without its whole part. Subtracting it from v carries a given texture row to
    // later steps, toward the player.
    const double shift = std::fmod(repeats_ * time_ / shown_, 1.0);
    const int step = kCurveSteps / kSurfaceStrips;
    for (int k = 0; k < kSurfaceStrips; ++k) {
      const double t0 = step * k, t1 = step * (k + 1);
      const double g0 = curve_.Depth(t0), g1 = curve_.Depth(t1);
      double v0 = t0 / kCurveSteps * repeats_ - shift;
      double v1 = t1 / kCurveSteps * repeats_ - shift;
      // Brings v0 into 0 to 1. At length 1 and time 0.25 the first strip starts at v0 = -0.25,
      // `whole` is -1, and the strip runs from 0.75 to about 0.773.
      const double whole = std::floor(v0);
      v0 -= whole;
      v1 -= whole;
      // The strip crosses a seam of the texture, so it is cut at the depth where v reaches 1 and
      // the rest starts again at row 0. One cut is enough while a strip spans less than a whole
      // repetition; at length 1 it spans 1.5 / 64.
      if (v1 > 1) {
        const double gm = (1 - v0) * (g1 - g0) / (v1 - v0) + g0;
        DrawHighwayStrip(g0, gm, v0, 1);
        DrawHighwayStrip(gm, g1, 0, v1 - 1);
      } else {
        DrawHighwayStrip(g0, g1, v0, v1);
      }
    }
    // Below the strike line, the last rows of the texture.
    DrawHighwayStrip(1, band_end_, 0.97, 1);
  }

  void Strings() {
    // Lane centres lie 0.18 of the width apart, at -0.36, -0.18, 0, 0.18 and 0.36 of it. Frets,
    // sustains and gems use the same spacing, so a change must reach them all.
    for (int i = -2; i <= 2; ++i) {
      AddAlong(
          Slot(kStringsSlot).texture, 0, band_end_,
          [&](double g) { return i * kLaneSpacing * at_.Width(g); },
          [&](double g) { return at_.Width(g) / 256; }, kWholeTexture, kStringColor);
    }
  }

  void BeatLines() {
    // Starts at the first half second not yet past: at 3.2 seconds, ceil(6.4) / 2 = 3.5. Halves
    // are exact in a float, so the steps don't drift.
    for (float beat = std::ceil(2 * time_) / 2;; beat += 0.5f) {
      const double ahead = beat - time_;
      if (ahead > shown_) break;
      const double g = DepthAhead(ahead);
      const double w = at_.Width(g);
      // Half the line's height is 7 units at the strike line and shrinks with the width, to about
      // 2.2 where the highway is 160 wide.
      AddRect(Slot(kBeatLinesSlot).texture, at_.At(g, -w / 2, -7 * w / kStrikeWidth),
              at_.At(g, w / 2, 7 * w / kStrikeWidth), kWholeTexture, kBeatLineColor);
    }
  }

  void Rails() {
    for (const double side : {-0.5, 0.5}) {
      AddAlong(
          Slot(kRailsSlot).texture, 0, band_end_, [&](double g) { return side * at_.Width(g); },
          [&](double g) { return 10 * at_.Width(g) / kStrikeWidth; }, kWholeTexture, kRailColor);
    }
  }

  void StrikeBar() {
    AddRect(Slot(kBeatLinesSlot).texture, at_.At(1, -kStrikeWidth / 2, -6),
            at_.At(1, kStrikeWidth / 2, 6), kWholeTexture, kStrikeBarColor);
  }

  // Half the height of a layer `width` units wide that keeps its texture's trimmed aspect.
  static double HalfHeight(const HighwayTexture& t, double width) {
    // The floor of 1 avoids a division by zero for an empty slot, whose height of 0 then gives 0.
    // A whole 128 by 64 texture drawn 80 units wide gives 64 / 128 * 80 * 0.5 = 20.
    return t.height * (t.bottom - t.top) / std::max(t.width * (t.right - t.left), 1.0f) * width *
           0.5;
  }

  void Frets() {
    const HighwayTexture& fret = Slot(kFretButtonsSlot);
    // Nine tenths of a lane, about 83 of 92 units, which leaves a gap between neighbouring frets.
    const double width = kStrikeWidth * kLaneSpacing * 0.9;
    const double half = HalfHeight(fret, width);
    for (int lane = 0; lane < 5; ++lane) {
      const double x = (lane - 2) * kLaneSpacing * kStrikeWidth;
      AddRect(fret.texture, at_.At(1, x - width / 2, -half), at_.At(1, x + width / 2, half),
              BoxUv(fret), kLaneColors[lane]);
    }
  }

  struct Visible {
    double ahead;  // Seconds before the strike line.
    const PreviewNote* note;
  };

  // Farthest first, so that nearer notes are drawn over farther ones.
  std::vector<Visible> VisibleNotes() const {
    // The shown stretch can begin late in a bar, hence the extra bar. With 1.5 seconds shown,
    // `bars` is 1: at time 3.5 the notes at 4, 4.5 and 5 come from bar 1. Bar -1 is there for a
    // sustain that would run over a bar line.
    const int bars = static_cast<int>(std::floor(0.25 * shown_)) + 1;
    const float base = std::floor(0.25f * time_) * kBarSeconds;
    std::vector<Visible> visible;
    for (int bar = -1; bar <= bars; ++bar) {
      for (const PreviewNote& note : kNotes) {
        const float when = note.time + kBarSeconds * static_cast<float>(bar) + base;
        const double ahead = when - time_;
        // A note stays until its sustain has passed. The one at 2.0 with 0.75 of sustain is still
        // listed at time 2.5 with `ahead` at -0.5; its trail is drawn, its gem no longer.
        if (note.sustain + ahead >= 0 && ahead <= shown_) visible.push_back({ahead, &note});
      }
    }
    // Stable, so the two notes of the chord at 3.0 keep their order from kNotes.
    std::ranges::stable_sort(visible, std::ranges::greater{}, &Visible::ahead);
    return visible;
  }

  void Sustain(const Visible& v) {
    // The trail is cut to the shown stretch, from the strike line to the far end. Nothing is left
    // when it has just ended or its note is just appearing.
    const double near = std::max(v.ahead, 0.0);
    const double far = std::min(v.ahead + v.note->sustain, shown_);
    if (near >= far) return;
    const double lane = v.note->lane - 2;
    constexpr std::array<ScenePoint, 4> kTrailRow = {{{0, 0.8f}, {1, 0.8f}, {1, 0.8f}, {0, 0.8f}}};
    for (int j = 0; j < kSustainQuads; ++j) {
      // Pieces are equal in time, not in depth, and run from the far end to the near one. A trail
      // from 0.25 to 1.0 seconds ahead gives pieces of 0.0625 seconds.
      const double tf = far - j * (far - near) / kSustainQuads;
      const double tn = far - (j + 1) * (far - near) / kSustainQuads;
      AddAlong(
          Slot(kSustainTrailSlot).texture, DepthAhead(tf), DepthAhead(tn),
          [&](double g) { return lane * kLaneSpacing * at_.Width(g); },
          [&](double g) { return 0.06 * at_.Width(g); }, kTrailRow, kLaneColors[v.note->lane]);
    }
  }

  void Gem(const Visible& v) {
    const double g = DepthAhead(v.ahead);
    const double width = at_.Width(g) * kLaneSpacing * 0.85;
    const double x = (v.note->lane - 2) * kLaneSpacing * at_.Width(g);
    // Every layer is centred on the same point but takes its height from its own texture, so
    // layers of different aspect still stack around one middle.
    const auto layer = [&](size_t slot, double w, uint32_t color) {
      const HighwayTexture& t = Slot(slot);
      const double half = HalfHeight(t, w);
      AddRect(t.texture, at_.At(g, x - w / 2, -half), at_.At(g, x + w / 2, half), BoxUv(t), color);
    };
    layer(kGemBaseSlot, width, kLaneColors[v.note->lane]);
    layer(kGemFaceSlot, width, kWhite);
    layer(kGemHighlightSlot, width * 0.6f, kWhite);
  }

  void Notes() {
    const std::vector<Visible> visible = VisibleNotes();
    for (const Visible& v : visible) {
      // All trails go down before the first gem, so that no trail covers a gem, not even that of a
      // nearer note.
      if (v.note->sustain > 0) Sustain(v);
    }
    for (const Visible& v : visible) {
      // Gems vanish on reaching the strike line, while Sustain keeps shortening the trail of a
      // held note.
      if (v.ahead >= 0) Gem(v);
    }
  }

  const SceneInput& input_;
  const HighwayCurve& curve_;
  const Projection at_;
  std::vector<SceneQuad>& quads_;
  const float time_;      // Seconds, repeating.
  // Must stay declared before `shown_`, whose initializer reads it; members are initialized in the
  // order of declaration.
  const double repeats_;  // Of the surface texture along the highway.
  const double shown_;    // Seconds from the far end to the strike line.
  // The depth, past 1, that lies kBandBelowStrike units under the strike line before scaling: 1 +
  // 45 / 350, about 1.129, at length 1.
  const double band_end_;
};

}  // namespace

double HighwayCurve::Depth(double step) const {
  step = std::clamp(step, 0.0, static_cast<double>(kCurveSteps));
  // Stops at the last interval so that i + 1 stays inside the table; step 1024 then gives i = 1023
  // with a fraction of 1, which is r[1024].
  const int i = std::min(static_cast<int>(step), kCurveSteps - 1);
  return r[i] + (step - i) * (r[i + 1] - r[i]);
}

// p[k] is the relative depth covered in time step k, and r holds the running sums divided by the
// total. With a positive perspective each p is larger than the one before, so things speed up
// toward the strike line. At perspective 0, c is 1, every p is 1 and r[k] is simply k / 1024.
HighwayCurve BuildHighwayCurve(double perspective, double length) {
  const double b = std::pow(1.00125, (1 - length) * kCurveSteps);
  const double q = std::pow(1.00125, length);
  const double c = std::exp(b * 0.8646131928708956 * perspective * (q - 1) / q);

  HighwayCurve curve;
  std::array<double, kCurveSteps> p{};
  p[0] = 1;
  for (int k = 1; k < kCurveSteps; ++k) p[k] = std::pow(p[k - 1] * c, q);
  double sum = 0;
  for (const double value : p) sum += value;
  double partial = 0;
  for (int k = 0; k < kCurveSteps; ++k) {
    // Stored before p[k] is added, so r[0] is 0 and r[k] covers the steps before k.
    curve.r[k] = partial / sum;
    partial += p[k];
  }
  // Set directly, so that rounding in the sums can't leave the strike line slightly off 1.
  curve.r[kCurveSteps] = 1;

  // The last 1 / length of the time steps has to cover kNearDistance. At length 2 that is the half
  // from step 512 on; with an even curve (perspective 0) the depth there is 0.5 and the far
  // distance 350 / 0.5 = 700.
  curve.far_distance = length == 1
                           ? kNearDistance
                           : kNearDistance / (1 - curve.Depth((1 - 1 / length) * kCurveSteps));
  // The width 350 units above the strike line: 160 at perspective 1, about 491 at 0, and capped at
  // the strike line's width.
  const double w = std::min(std::pow(3.0688476513113385, 1 - perspective) * 160, kStrikeWidth);
  // Continues the side edges in a straight line to the real far end. With w = 160 and a far
  // distance of 420, the width there is 160 - 70 * 352 / 350 = 89.6.
  curve.far_width = (kNearDistance - curve.far_distance) * (kStrikeWidth - w) / kNearDistance + w;
  curve.length = length;
  curve.speed_ratio = 1;
  return curve;
}

const HighwayCurve& HighwayCurveCache::For(const PreviewLook& look) {
  // The key holds the length asked for, while curve_.length may be shorter, so a shortened highway
  // still hits the cache. keep_speed isn't part of the key because the curve carries speed_ratio
  // either way. The returned reference is to the member that a later call may overwrite.
  if (look.perspective == perspective_ && look.length == length_ && look.scale == scale_) {
    return curve_;
  }
  perspective_ = look.perspective;
  length_ = look.length;
  scale_ = look.scale;
  curve_ = BuildHighwayCurve(perspective_, length_);
  if (length_ > kLengthEpsilon) {
    // The far distance is multiplied by the scale when drawn, so a scale of 1.1 lowers the limit
    // to 550. Scales below 1 count as 1.
    const double limit = kFarLimit / std::max(scale_, 1.0);
    while (curve_.far_distance > limit && curve_.length > kLengthEpsilon) {
      // Each pass rebuilds the curve from the length last tried and stops at exactly 1: from 1.02
      // the next is 1, not 0.97.
      curve_ = BuildHighwayCurve(perspective_, std::max(curve_.length - kLengthStep, 1.0));
    }
  }
  // Comes after the shortening, since each rebuild resets speed_ratio to 1. The ratio compares the
  // depth of the last time step, at the strike line, with that at perspective 1. SceneBuilder
  // multiplies the seconds shown by it, which cancels the difference in speed there.
  if (perspective_ != 1) {
    const HighwayCurve own = BuildHighwayCurve(perspective_, 1);
    const HighwayCurve flat = BuildHighwayCurve(1, 1);
    curve_.speed_ratio = (own.r[kCurveSteps] - own.r[kCurveSteps - 1]) /
                         (flat.r[kCurveSteps] - flat.r[kCurveSteps - 1]);
  }
  return curve_;
}

void BuildHighwayScene(const SceneInput& input, const HighwayCurve& curve,
                       std::vector<SceneQuad>& quads) {
  SceneBuilder(input, curve, quads).Build();
}

uint32_t SurfaceTint(const PreviewLook& look, bool picture) {
  // Dark wins over a picture, and the brightness counts for a picture alone.
  const float grey = look.dark ? 0 : picture ? look.brightness : 1;
  const auto byte = [](float value) {
    // Cuts off rather than rounds, so 0.5 gives 127; the clamp keeps an out-of-range value from
    // spilling into the neighbouring channel.
    return static_cast<uint32_t>(std::clamp(static_cast<int>(value * 255), 0, 255));
  };
  return Color(byte(grey), byte(grey), byte(grey), byte(look.opacity));
}

float DarkeningFactor(std::string_view darkening, float brightness) {
  if (darkening.empty() || darkening == "off") return 1;
  // Aims at a mean brightness of 0.2 without going below a factor of 0.35: 0.5 gives 0.4 and lands
  // on 0.2, while 0.8 would need 0.25 and gets 0.35.
  if (darkening == "auto") return brightness > 0.2f ? std::max(0.2f / brightness, 0.35f) : 1;
  // Copied because strtol needs a terminating zero, which a string_view doesn't promise. Text
  // without a leading number reads as 0 and ends at the floor of 0.1; "40%" gives 0.4.
  const long percent = std::strtol(std::string(darkening).c_str(), nullptr, 10);
  const float share = static_cast<float>(percent) / 100;
  return share > 1 ? 1 : std::max(share, 0.1f);
}

}  // namespace launcher::highway
