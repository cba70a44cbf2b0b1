/*
 * Calls DecideSettings on an empty game profile with one or two flags overridden, and compares the
 * scales it settles on. The flags live in ScopedFlag objects inside the loops, so each case starts
 * from the defaults again. Scales are relative to 1280x720.
 */
#include "kestrane/src/renderer/settings.h"

#include <gtest/gtest.h>

#include "src/rendering/game_profile.h"
#include "tests/support/runtime/scoped_flag.h"

namespace kestrane::renderer {
namespace {

// Sets the upper limit that the cases reach: 8192 / 1280 = 6.4.
constexpr uint32_t kMaxTexture = 8192;

// Without a fixed scale the window decides: 3840x1080 gives 3 by 1.5, 640x360 stays at 1, and 725
// lines, within 1% of 720, count as 1. Extreme aspects end at 6.4 or at a single pixel of width, 1
// / 1280.
TEST(Settings, RenderScale) {
  const struct {
    GuestSize window;
    const char* flag;
    const char* value;
    Scale expected;
  } kCases[] = {
      {{2560, 1440}, "kestrane_aspect", "0", {2, 2}},
      {{640, 360}, "kestrane_aspect", "0", {1, 1}},
      {{3840, 1080}, "kestrane_aspect", "0", {3, 1.5f}},
      {{1280, 960}, "kestrane_aspect", "0", {1, 4 / 3.0f}},
      {{1280, 725}, "kestrane_aspect", "0", {1, 1}},
      {{3840, 1080}, "kestrane_fill_screen", "false", {1.5f, 1.5f}},
      {{1280, 720}, "kestrane_resolution_scale", "0.1", {0.25f, 0.25f}},
      {{1280, 720}, "kestrane_resolution_scale", "100", {6.4f, 6.4f}},
      {{2560, 1440}, "kestrane_aspect", "1e30", {6.4f, 1}},
      {{2560, 1440}, "kestrane_aspect", "1e-300", {1 / 1280.0f, 6.4f}},
  };
  for (const auto& [window, flag, value, expected] : kCases) {
    SCOPED_TRACE(testing::Message() << window.width << "x" << window.height << " " << value);
    const test::ScopedFlag scoped(flag, value);
    const Scale scale = DecideSettings(GameProfile(), window, kMaxTexture).scales.normal;
    EXPECT_FLOAT_EQ(scale.x, expected.x);
    EXPECT_FLOAT_EQ(scale.y, expected.y);
  }
}

// The shadow scale is held between 1 and 4 and never falls below the render scale; it is active
// where the result differs from the render scale, so 0.5 with 0 gives an active 1.
TEST(Settings, ShadowScale) {
  const struct {
    const char* render;
    const char* shadow;
    float expected;
    bool active;
  } kCases[] = {
      {"2", "1.5", 2, false}, {"1", "3", 3, true}, {"1", "9", 4, true}, {"0.5", "0", 1, true}};
  for (const auto& [render, shadow, expected, active] : kCases) {
    const test::ScopedFlag render_flag("kestrane_resolution_scale", render);
    const test::ScopedFlag shadow_flag("kestrane_shadow_scale", shadow);
    const Settings settings = DecideSettings(GameProfile(), {1280, 720}, kMaxTexture);
    EXPECT_EQ(settings.scales.shadow.x, expected) << render << " " << shadow;
    EXPECT_EQ(settings.shadow_scale_active, active) << render << " " << shadow;
  }
}

}  // namespace
}  // namespace kestrane::renderer
