/*
 * Checks the numbers behind the highway preview: the perspective curve, the quads built from it,
 * and the tints laid over the surface. Scene tests give each texture slot its own handle, build a
 * whole scene for one moment, and then pick out the quads of one texture to see where they lie. No
 * graphics device is needed, because the scene is plain data.
 */
#include "launcher/highway/highway_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/highway/preview_images.h"

namespace launcher::highway {
namespace {

constexpr double kTolerance = 0.01;

TEST(HighwayCurveTest, MatchesTheGamesShape) {
  const HighwayCurve flat = BuildHighwayCurve(1, 1);
  EXPECT_EQ(flat.far_distance, 350);
  EXPECT_NEAR(flat.far_width, 160, kTolerance);
  // The table is not linear: halfway, at index 512, it has reached only 0.24. A first argument of
  // 0.5 lifts the same entry to 0.36.
  EXPECT_NEAR(flat.r[128], 0.0447, 0.0001);
  EXPECT_NEAR(flat.r[256], 0.0973, 0.0001);
  EXPECT_NEAR(flat.r[512], 0.2407, 0.0001);
  EXPECT_NEAR(flat.r[768], 0.4857, 0.0001);
  EXPECT_NEAR(flat.r[1023], 0.9970, 0.0001);
  const HighwayCurve steep = BuildHighwayCurve(0.5, 1);
  EXPECT_NEAR(steep.r[256], 0.1645, 0.0001);
  EXPECT_NEAR(steep.r[512], 0.3640, 0.0001);
  EXPECT_NEAR(steep.r[768], 0.6242, 0.0001);

  struct Long {
    double length, far_distance, far_width;
  };
  // As the length grows, the far end moves away and gets narrower, so the two values must change
  // in opposite directions.
  for (const Long& l : {Long{1.25, 375.72, 134.13}, {1.5, 396.72, 113.02}, {1.7, 411.39, 98.26}}) {
    const HighwayCurve curve = BuildHighwayCurve(1, l.length);
    EXPECT_NEAR(curve.far_distance, l.far_distance, kTolerance) << l.length;
    EXPECT_NEAR(curve.far_width, l.far_width, kTolerance) << l.length;
  }
}

TEST(HighwayCurveTest, ShortensALongHighwayThatWouldNotFit) {
  HighwayCurveCache cache;
  // At scale 1.2 the length of 1.7 is cut to 1.55, while at 0.8 it is kept. Each curve is checked
  // before the next is requested, so the test does not rely on an earlier one staying valid.
  const HighwayCurve& big = cache.For({.scale = 1.2, .length = 1.7, .perspective = 0.25});
  EXPECT_NEAR(big.length, 1.55, 1e-9);
  EXPECT_NEAR(big.far_distance, 493.28, kTolerance);
  const HighwayCurve& small = cache.For({.scale = 0.8, .length = 1.7, .perspective = 0.25});
  EXPECT_NEAR(small.length, 1.7, 1e-9);
  EXPECT_NEAR(small.far_distance, 530.15, kTolerance);

  EXPECT_NEAR(cache.For({.perspective = 0.5}).speed_ratio, 0.598, 0.001);
  EXPECT_NEAR(cache.For({.perspective = 1.5}).speed_ratio, 1.509, 0.001);
  EXPECT_EQ(cache.For({}).speed_ratio, 1);
}

class HighwaySceneTest : public testing::Test {
 protected:
  HighwaySceneTest() {
    for (size_t i = 0; i < kSustainTrailSlot + 1; ++i) {
      // The handle is 100 plus the slot's index, which is how the tests name a slot: 100 is the
      // surface, 103 the strike bar, 104 the frets, 106 the gems and 108 the sustain trail.
      slots_[i] = {.texture = 100 + i, .width = 64, .height = 64};
    }
  }

  std::vector<SceneQuad> Build(const PreviewLook& look, double time, TextureHandle picture = 0) {
    std::vector<SceneQuad> quads;
    BuildHighwayScene({.rect = {{100, 0}, {400, 560}},
                       .slots = slots_,
                       .picture = picture,
                       .look = look,
                       .time = time},
                      cache_.For(look), quads);
    return quads;
  }

  // Keeps the order in which the quads were built, so back() is the one drawn last, on top of the
  // others.
  static std::vector<SceneQuad> Of(const std::vector<SceneQuad>& quads, TextureHandle texture) {
    std::vector<SceneQuad> found;
    std::ranges::copy_if(quads, std::back_inserter(found),
                         [&](const SceneQuad& q) { return q.texture == texture; });
    return found;
  }

  std::array<HighwayTexture, kPreviewSlotCount> slots_;
  HighwayCurveCache cache_;
};

TEST_F(HighwaySceneTest, TheSurfaceIsAGridFromTheFarEndToTheBottom) {
  const auto surface = Of(Build({}, 0.3), 100);
  // Each row has 16 quads and there are at least 65 rows, so 1040 quads or more.
  ASSERT_GE(surface.size(), 65u * 16);
  EXPECT_EQ(surface.size() % 16, 0u);
  float top = 1e9f, bottom = 0;
  for (const SceneQuad& q : surface) {
    for (const ScenePoint& p : q.corners) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  // The far end lies 350 units, the flat curve's far_distance, above the strike line: 515 - 350 =
  // 165.
  EXPECT_NEAR(top, 165, kTolerance);
  EXPECT_NEAR(bottom, 560, kTolerance);
  // The strike bar is centred on the strike line, 515 of 560 units down.
  const auto bar = Of(Build({}, 0.3), 103).back();
  EXPECT_NEAR((bar.corners[0].y + bar.corners[2].y) / 2, 515, kTolerance);

  // A picture takes the place of the surface texture but must leave the grid as it is.
  const auto picture = Of(Build({}, 0.3, /*picture=*/7), 7);
  EXPECT_EQ(picture.size(), surface.size());
}

TEST_F(HighwaySceneTest, FretsAreTintedByLaneAndNotesMove) {
  const auto frets = Of(Build({}, 0), 104);
  ASSERT_EQ(frets.size(), 5u);
  // Colours are packed with alpha in the top byte, then blue, green and red: 0xff1e82f5 is red
  // 245, green 130, blue 30.
  EXPECT_EQ(frets[0].color, 0xff46c828u);  // Green.
  EXPECT_EQ(frets[4].color, 0xff1e82f5u);  // Orange.

  // At the start the notes at 0, 0.5, 1, 1.25 and 1.5 s show, the first on the strike line.
  const auto gems = Of(Build({}, 0), 106);
  ASSERT_EQ(gems.size(), 5u);
  // Gems are built from far to near, so the last one is nearest to the player.
  EXPECT_NEAR((gems.back().corners[0].y + gems.back().corners[2].y) / 2, 515, kTolerance);
  const auto later = Of(Build({}, 0.25), 106);
  ASSERT_FALSE(later.empty());
  // The last gem at 0.25 s must be lower than the second nearest was at 0 s. That holds whether
  // the first note is still drawn below the strike line or the next one has become the last.
  EXPECT_GT(later.back().corners[0].y, gems[gems.size() - 2].corners[0].y);
  EXPECT_TRUE(Of(Build({}, 0), 108).empty());      // No sustain yet,
  EXPECT_EQ(Of(Build({}, 0.6), 108).size(), 12u);  // until its note comes into view.
}

TEST(HighwayLookTest, TintsAndDarkens) {
  // Channels are cut down, not rounded: 0.3 * 255 = 76.5 gives an alpha of 76 over black, and 0.5
  // * 255 = 127.5 gives 0x7f.
  EXPECT_EQ(SurfaceTint({.dark = true, .opacity = 0.3f}, false), 76u << 24);
  EXPECT_EQ(SurfaceTint({}, false), 0xffffffffu);
  EXPECT_EQ(SurfaceTint({.brightness = 0.5f}, true), 0xff7f7f7fu);

  struct Case {
    const char* setting;
    float brightness, factor;
  };
  // The auto cases fit 0.2 divided by the brightness, held between 0.35 and 1: 0.2 / 0.5 = 0.4,
  // 0.2 / 0.8 = 0.25 rises to 0.35, and 0.2 / 0.1 = 2 falls to 1. A number is a percentage that
  // ignores brightness and is held between 0.1 and 1, and text that is no number ends at the lower
  // limit.
  for (const Case& c : {Case{"auto", 0.5f, 0.4f},
                        {"auto", 0.8f, 0.35f},
                        {"auto", 0.1f, 1},
                        {"off", 0.9f, 1},
                        {"", 0.9f, 1},
                        {"40", 0.9f, 0.4f},
                        {"70", 0, 0.7f},
                        {"150", 0, 1},
                        {"5", 0, 0.1f},
                        {"abc", 0, 0.1f}}) {
    EXPECT_NEAR(DarkeningFactor(c.setting, c.brightness), c.factor, 1e-6) << c.setting;
  }
}

}  // namespace
}  // namespace launcher::highway
