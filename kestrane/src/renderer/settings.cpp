/*
 * Decides from the profile, the options and the window's size how large the game's picture is
 * rendered and which surfaces are treated differently. DecideSettings fixes the render scale
 * first, because the shadow scale and the unscaled screen fractions are judged against it. A
 * shadow scale replaces its part of the scales only when it is larger than the render scale on
 * both axes. The choices are logged as they are made.
 */
#include "kestrane/src/renderer/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

// An aspect ratio this close to the game's is not worth widening its cameras for.
constexpr double kAspectTolerance = 0.01;
// Only for a scale set by the option; one derived from the output has a floor of 1 instead.
constexpr double kLowestChosenScale = 0.25;
// The shadow scale is capped so that a map of this size still fits a texture.
constexpr double kLargestShadowMap = 2048;

// The aspect ratio to fill, over the game's own; 1 for a picture that keeps its shape.
double Widening(const Profile& profile, GuestSize output, GuestSize window) {
  if (!profile.fill_screen || !cvars::kestrane_fill_screen()) return 1;
  const double game_aspect = static_cast<double>(output.width) / output.height;
  double aspect = cvars::kestrane_aspect();
  // An option that is zero, negative or not finite means the window's own shape. A window of
  // height 0 counts as having the game's shape, which gives a widening of 1.
  if (!std::isfinite(aspect) || aspect <= 0) {
    aspect = window.height ? static_cast<double>(window.width) / window.height : game_aspect;
  }
  const double widening = aspect / game_aspect;
  // A 1280x720 game in a 2560x1080 window gives 1.3333. In a 1366x768 window it gives about
  // 1.0005, which is within the tolerance and becomes 1.
  return widening > 0 && std::abs(widening - 1) > kAspectTolerance ? widening : 1;
}

Scale ChooseRenderScale(const Profile& profile, GuestSize output, GuestSize window,
                        uint32_t max_texture_size) {
  const double widening = Widening(profile, output, window);
  const double width = output.width, height = output.height;
  const bool chosen = cvars::kestrane_resolution_scale() > 0;
  // The largest scale at which the widened picture fits the window: for 1280x720 in 2560x1080,
  // both quotients are 1.5, so y becomes 1.5 and x becomes 2.
  const double wanted = chosen
                            ? cvars::kestrane_resolution_scale()
                            : std::min(window.width / (widening * width), window.height / height);
  const double highest =
      std::max(1.0, max_texture_size / std::max(height, std::max(1.0, widening) * width));
  // Dividing by a widening below 1 keeps the narrowed axis at the floor too: at 0.75 the lowest y
  // is 1.3333, which makes x 1.
  const double lowest = (chosen ? kLowestChosenScale : 1) / std::min(1.0, widening);

  // The upper limit is applied last and so wins if the lowest scale lies above it; std::clamp
  // would not allow that case.
  double y = std::min(std::max(wanted, lowest), highest);
  double x = std::max(widening * y, 1 / width);
  // `highest` is never below 1, so a texture limit smaller than the picture itself takes effect
  // only here, on each axis by itself.
  if (max_texture_size) {
    x = std::min(x, max_texture_size / width);
    y = std::min(y, max_texture_size / height);
  }
  const Scale scale{static_cast<float>(x), static_cast<float>(y)};

  // Logs x / y rather than `widening`, since the limits above may have changed the ratio.
  const std::string filling =
      widening == 1 ? "" : fmt::format(", filling it: the game's cameras widened by {:.4f}", x / y);
  QOR_LOG_INFO(
      "[kestrane] render scale {:.4f} x {:.4f} ({}{}): the game's {}x{} rendered at {}x{}, for a "
      "{}x{} output",
      scale.x, scale.y, chosen ? "kestrane_resolution_scale" : "from the output", filling,
      output.width, output.height, scale.HostWidth(output.width), scale.HostHeight(output.height),
      window.width, window.height);
  return scale;
}

void ChooseShadowScale(Settings& settings, uint32_t max_texture_size) {
  constexpr uint32_t kExampleMap = 1024;
  const Scale render = settings.scales.normal;
  double wanted = cvars::kestrane_shadow_scale();
  if (wanted < 1 && settings.ScaleBelowOne()) wanted = 1;
  // A limit of 16384 caps the scale at 8; an unknown limit, given as 0, caps it at 1.
  const auto scale = static_cast<float>(
      std::min(wanted, max_texture_size ? max_texture_size / kLargestShadowMap : 1));
  // It has to exceed both axes: with a render scale of 2 x 1.5, a shadow scale of 2 stays inactive
  // and the scales are left as they were.
  settings.shadow_scale_active = scale > std::max(render.x, render.y);
  if (!settings.shadow_scale_active) return;

  const Scale shadow = settings.scales.shadow = {scale, scale};
  QOR_LOG_INFO(
      "[kestrane] shadow maps at scale {:.4f} (kestrane_shadow_scale; the render scale is {:.4f} x "
      "{:.4f}): a 1024x1024 map is {}x{} on the host",
      scale, render.x, render.y, shadow.HostWidth(kExampleMap), shadow.HostHeight(kExampleMap));
}

}  // namespace

Settings DecideSettings(const Profile& profile, GuestSize window, uint32_t max_texture_size) {
  Settings settings;
  // At least 1 each way, because the scale is worked out by dividing by these sizes.
  settings.output = {std::max(profile.output_width, 1u), std::max(profile.output_height, 1u)};
  const auto [width, height] = settings.output;

  const Scale render = ChooseRenderScale(profile, settings.output, window, max_texture_size);
  settings.scales = TargetScales::Uniform(render);
  if (settings.ScaleBelowOne()) {
    QOR_LOG_INFO(
        "[kestrane] the render scale is below 1 (D175): the targets of the game's {}x{} output at "
        "{}x{}, every smaller one at least at its own size (scale 1), the shadow maps at least at "
        "scale 1",
        width, height, render.HostWidth(width), render.HostHeight(height));
  }
  // After the render scale is stored, since it reads scales.normal and ScaleBelowOne.
  ChooseShadowScale(settings, max_texture_size);

  settings.full_float_alpha = profile.float_alpha_kept && cvars::kestrane_float_7e3_full_alpha();
  if (settings.full_float_alpha) {
    QOR_LOG_INFO(
        "[kestrane] resolves of 2_10_10_10_FLOAT targets keep their alpha at the host's precision "
        "(D137)");
  }

  // A render scale equal to the default Scale leaves nothing to exempt, so the setting stays off
  // then.
  settings.native_fractions = profile.reduced_screen_copies &&
                              cvars::kestrane_unscaled_screen_fractions() && render != Scale{};
  if (settings.native_fractions) {
    QOR_LOG_INFO(
        "[kestrane] reduced copies of the screen at the game's resolution (D127): the surfaces of "
        "the {}x{} output divided by a whole number ({}x{}, {}x{}...) and the textures resolved "
        "through them at scale 1",
        width, height, width / 2, height / 2, width / 4, height / 4);
  }
  return settings;
}

}  // namespace kestrane::renderer
