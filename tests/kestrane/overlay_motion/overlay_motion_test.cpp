// The 2D layer's motion, matched from frame to frame and drawn into a motion and a depth target.
#include "kestrane/src/overlay_motion/overlay_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/gpu/half_float.h"
#include "tests/support/gpu/drawing_test.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using test::FromHalf;

using gpu::Format;

using Points = std::vector<float>;

// A square of `side` units with its top left corner at (x, y), as a quad list.
std::vector<float> Square(float x, float y, float side) {
  return {x, y, x + side, y, x + side, y + side, x, y + side};
}

// One OverlayMotion lives through a test, and what is recorded before one Draw serves as the
// previous frame of the next. So a test alternates RecordDraw and Draw, and a match can show at
// the second Draw at the earliest.
class OverlayMotionTest : public test::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    motion_ = MakeTarget(Format::kRg16Float, 192, 108);
    depth_ = MakeTarget(Format::kR32Float, 192, 108);
    // The tests tell covered pixels by their depth: 1 stays where nothing is drawn, while an
    // element leaves 0.
    context().ClearColor(depth_->TargetView(), {1, 1, 1, 1});
  }

  // On a layer of 128x72 units, 1.5 pixels of the targets each.
  bool Draw(const OverlayMotion::Callback& callback = {}) {
    return overlay_.Draw(render_device(), context(), motion_.get(), depth_.get(), 128, 72,
                         callback);
  }

  // Reads both targets back whole, then picks one pixel: motion has two half floats for each
  // pixel, depth one float. Pixel (45, 30) is index 30 * 192 + 45 = 5805, with its motion at 11610
  // and 11611.
  std::array<float, 3> At(uint32_t x, uint32_t y) {
    const std::vector<uint16_t> motion = Read<uint16_t>(*motion_);
    const std::vector<float> depth = Read<float>(*depth_);
    const size_t pixel = size_t{y} * 192 + x;
    return {FromHalf(motion[2 * pixel]), FromHalf(motion[2 * pixel + 1]), depth[pixel]};
  }

  OverlayMotion overlay_;
  Ref<gpu::Texture> motion_, depth_;
};

TEST_F(OverlayMotionTest, AnElementMovedTenUnitsPointsBackFifteenPixelsOnALargerTarget) {
  overlay_.RecordDraw(1, 7, OverlayMotion::kQuadList, Square(10, 10, 20), 4);
  ASSERT_TRUE(Draw());
  overlay_.RecordDraw(1, 7, OverlayMotion::kQuadList, Square(20, 10, 20), 4);
  ASSERT_TRUE(Draw());
  const std::array<float, 3> inside = At(45, 30);  // Layer (30, 20).
  // Motion is the previous position minus the current one, in target pixels: (10 - 20) * 1.5 =
  // -15.
  EXPECT_NEAR(inside[0], -15, 0.01);
  EXPECT_NEAR(inside[1], 0, 0.01);
  EXPECT_EQ(inside[2], 0);
  EXPECT_EQ(At(150, 90)[2], 1);  // Outside: untouched.
  const OverlayMotion::Statistics statistics = overlay_.TakeStatistics();
  EXPECT_EQ(statistics.recorded, 2u);
  EXPECT_EQ(statistics.matched, 1u);
}

TEST_F(OverlayMotionTest, TheNearestCentreWithinSixtyFourUnitsIsTheMatch) {
  overlay_.RecordDraw(1, 0, OverlayMotion::kTriangleList, Points{50, 10, 60, 10, 50, 20}, 3);  // 5 away.
  overlay_.RecordDraw(1, 0, OverlayMotion::kTriangleList, Points{42, 10, 52, 10, 42, 20}, 3);  // 3 away.
  overlay_.RecordDraw(2, 0, OverlayMotion::kTriangleList, Points{0, 0, 10, 0, 0, 10}, 3);
  ASSERT_TRUE(Draw());
  std::vector<OverlayMotion::CallbackRecord> seen;
  // The tag differs from the 0 of the frame before and the draw still matches, so tags are not
  // compared.
  overlay_.RecordDraw(1, 9, OverlayMotion::kTriangleList, Points{45, 10, 55, 10, 45, 20}, 3);
  // The limit is exclusive: 64 units is already too far. The triangles of key 1 were just 14 and
  // 22 units away, so the key has to agree too. Without a match the previous position is the
  // current one, which means no motion.
  overlay_.RecordDraw(2, 0, OverlayMotion::kTriangleList, Points{64, 0, 74, 0, 64, 10}, 3);  // 64 away.
  ASSERT_TRUE(Draw([&](std::span<OverlayMotion::CallbackRecord> records) {
    seen.assign(records.begin(), records.end());
  }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].tag, 9u);
  EXPECT_TRUE(seen[0].matched);
  EXPECT_EQ(seen[0].previous[0], 42);
  EXPECT_FALSE(seen[1].matched);
  EXPECT_EQ(seen[1].previous[0], 64);
}

TEST_F(OverlayMotionTest, OnlyTriangleAndQuadListsThatFitAreRecorded) {
  // Sixteen points, enough for each count below, so a refusal comes from the count or the
  // primitive type: 4 is no multiple of 3, and 6 none of 4.
  const std::vector<float> many(32, 1.0f);
  overlay_.RecordDraw(1, 0, OverlayMotion::kTriangleList, many, 4);
  overlay_.RecordDraw(1, 0, OverlayMotion::kQuadList, many, 6);
  overlay_.RecordDraw(1, 0, 5, many, 3);  // A triangle strip.
  overlay_.RecordDraw(1, 0, OverlayMotion::kTriangleList, many, 0);
  EXPECT_EQ(overlay_.TakeStatistics().recorded, 0u);
  EXPECT_FALSE(Draw());
  overlay_.RecordDraw(1, 0, OverlayMotion::kQuadList, many, 8);
  EXPECT_EQ(overlay_.TakeStatistics().recorded, 1u);
  overlay_.ClearFrame();
  EXPECT_FALSE(Draw());
}

}  // namespace
}  // namespace kestrane
