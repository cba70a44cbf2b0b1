// From the SDK's calls of its immediate drawer to the pixels.
#include "kestrane/src/post/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/gpu/drawing_test.h"

namespace {

using namespace kestrane;
using namespace qor::ui;

// Red sits in the lowest byte and alpha in the highest, the order in which Read returns
// kRgba8Unorm texels.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;
constexpr uint32_t kTargetSize = 64;  // Twice the coordinate space.

class OverlayTest : public test::DrawingTest {
 protected:
  OverlayTest() {
    UIDrawContext context;
    // Begins the frame at 32 x 32 units for a target of 64 x 64 pixels, so coordinates double on
    // their way to the pixels.
    collector_.Begin(context, kTargetSize / 2, kTargetSize / 2);
  }

  // A batch of its own, without indices, whose one triangle covers everything.
  void Cover(uint32_t color, ImmediateDraw draw) {
    // The long side runs along x + y = 99, beyond the far corner of the space at 32 + 32 = 64.
    const ImmediateVertex corners[] = {
        {0, 0, 0, 0, color}, {99, 0, 0, 0, color}, {0, 99, 0, 0, color}};
    collector_.AddBatch({.vertices = corners, .vertex_count = 3});
    draw.count = 3;
    collector_.AddDraw(draw);
    collector_.CloseBatch();
  }

  // Ends the frame that the constructor began, so a test makes its Cover calls first and renders
  // once.
  std::vector<uint32_t> Render() {
    collector_.End();
    OverlayList list;
    collector_.TakeNewest(list);
    Overlay overlay;
    EXPECT_TRUE(overlay.Initialize(render_device(), gpu::Format::kRgba8Unorm));
    const auto target = MakeTarget(gpu::Format::kRgba8Unorm, kTargetSize, kTargetSize);
    overlay.Render(context(), *target->TargetView(), list);
    return Read<uint32_t>(*target);
  }

  OverlayCollector collector_;
};

ImmediateDraw Scissored(float left, float top, float right, float bottom) {
  return {.scissor = true,
          .scissor_left = left,
          .scissor_top = top,
          .scissor_right = right,
          .scissor_bottom = bottom};
}

TEST_F(OverlayTest, ScissorsAreScaledAndRoundedOutwards) {
  // Starts at 40 units in a space 32 wide, so nothing of it is on the target.
  Cover(kGreen, Scissored(40, 0, 50, 10));
  // The right edge lies left of the left one: an empty rectangle, which must not be drawn.
  Cover(kGreen, Scissored(20, 0, 10, 10));
  // Doubled, x runs from 20.4 to 40.4 and y from 21.4 to 40.2. Rounded outwards that is 20 to 41
  // and 21 to 41, so 21 x 20 pixels starting at row 21, column 20.
  Cover(kRed, Scissored(10.2f, 10.7f, 20.2f, 20.1f));
  const std::vector<uint32_t> pixels = Render();
  EXPECT_EQ(std::ranges::count(pixels, kGreen), 0);
  EXPECT_EQ(std::ranges::count(pixels, kRed), 21 * 20);
  EXPECT_EQ(std::ranges::find(pixels, kRed) - pixels.begin(), 21 * kTargetSize + 20);
}

TEST_F(OverlayTest, ATextureOutlivesItsHandleAndUnusableDrawsAreSkipped) {
  constexpr uint8_t kHalfClearGreen[] = {0, 255, 0, 128};
  auto texture = collector_.MakeTexture(1, 1, {}, false, kHalfClearGreen);
  const auto without_data = collector_.MakeTexture(1, 1, {}, false, nullptr);
  ImmediateTexture foreign(1, 1);
  Cover(kRed, {});
  Cover(kWhite, {.texture = texture.get()});
  Cover(kWhite, {.texture = without_data.get()});
  Cover(kWhite, {.texture = &foreign});
  Cover(kWhite, {.primitive_type = ImmediatePrimitiveType::kLines});
  // The draw is recorded but not yet rendered, so the collected list has to keep the texture alive
  // from here.
  texture.reset();
  // Green at alpha 128 over red leaves 255 - 128 = 127 (0x7F) of red and 128 (0x80) of green. The
  // three white draws recorded later must leave no trace.
  EXPECT_EQ(Render().front(), 0xFF00807F);
}

}  // namespace
