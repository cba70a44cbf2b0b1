#include "kestrane/src/renderer/post_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrane/src/device/options.h"
#include "qor/logging.h"

namespace kestrane::renderer {
namespace {

constexpr char kWindowLabel[] = "to the window";
constexpr char kViewLabel[] = "the 3D view (D174)";
constexpr double kLeastSceneScale = 0.125;
constexpr double kLargestSceneScale = 0.999;
constexpr double kLargestMipBias = 4;
constexpr int32_t kMostDenoisePasses = 4;
constexpr double kLeastDenoiseBlur = 0.05, kMostDenoiseBlur = 10;

// The words of kestrane_antialiasing that ask for a temporal upscaler, and who provides it.
struct UpscalerWord {
  std::string_view word;
  std::string_view provider;
};
constexpr std::array<UpscalerWord, 10> kUpscalerWords = {{
    {"dlaa", "DLSS"},
    {"dlss_quality", "DLSS"},
    {"dlss_balanced", "DLSS"},
    {"dlss_performance", "DLSS"},
    {"dlss_ultra_performance", "DLSS"},
    {"fsr_native", "FSR 3.1"},
    {"fsr_quality", "FSR 3.1"},
    {"fsr_balanced", "FSR 3.1"},
    {"fsr_performance", "FSR 3.1"},
    {"fsr_ultra_performance", "FSR 3.1"},
}};

// This build has no temporal upscaler: its words fall back to SMAA.
std::string ModeWithoutUpscaler(std::string mode) {
  for (const UpscalerWord& upscaler : kUpscalerWords) {
    if (mode != upscaler.word) continue;
    QOR_LOG_INFO("[kestrane] antialiasing: {} not available, SMAA instead", upscaler.provider);
    return "smaa";
  }
  return mode;
}

// Whether the game's hooks mark the view, and whether the view can be found at all.
struct ViewSources {
  bool hooks = false;
  bool upscale_point = false;

  bool any() const { return hooks || upscale_point; }
};

ViewSources FindViewSources(const Profile& profile) {
  const std::string& views = cvars::kestrane_views();
  return {.hooks = views == "hooks" || (views != "auto" && profile.marks_views),
          .upscale_point = profile.upscale_resolve != 0};
}

// A feature of the view that finds it from the draws, when the hooks do not mark it.
void FindViewsFromDraws(Settings& settings, const Profile& profile, ViewSources sources) {
  if (sources.hooks || settings.views_from_draws) return;
  settings.views_from_draws = true;
  settings.view_spans_two_frames = profile.view_pause_caller != 0;
}

void PrepareSceneScale(Core& core, ViewSources sources) {
  Settings& settings = core.settings;
  const double option = cvars::kestrane_scene_scale();
  if (!(option > 0 && option < kLargestSceneScale)) return;
  if (settings.ScaleBelowOne()) {
    QOR_LOG_INFO(
        "[kestrane] kestrane_scene_scale ignored: the whole image is below the game's resolution "
        "already (D175)");
    return;
  }
  if (!sources.any()) {
    QOR_LOG_WARN(
        "[kestrane] kestrane_scene_scale: the game marks no views and its profile names no "
        "upscale point (D119): the 3D view at the render resolution");
    return;
  }
  const double fraction = std::max(kLeastSceneScale, option);
  const Scale render = settings.scales.normal;
  const auto [width, height] = settings.output;
  const uint32_t render_width = render.HostWidth(width), render_height = render.HostHeight(height);
  const auto scene_width = static_cast<uint32_t>(std::max(1.0, std::round(render_width * fraction)));
  const auto scene_height =
      static_cast<uint32_t>(std::max(1.0, std::round(render_height * fraction)));
  settings.scene_scale_on = settings.view_reduced = true;
  FindViewsFromDraws(settings, core.profile, sources);
  settings.scales.reduced = {static_cast<float>(scene_width) / width,
                             static_cast<float>(scene_height) / height};

  const Scaling::Filter filter = Scaling::ParseFilter(cvars::kestrane_scaling());
  static_cast<void>(core.view_scaling.Initialize(core.device->render_device(), filter,
                                                 cvars::kestrane_sharpness(), kViewLabel));
  const std::string where =
      settings.views_from_draws
          ? fmt::format("at the copy from {:#x} (the view found from the draws, D119{})",
                        core.profile.upscale_resolve,
                        settings.view_spans_two_frames ? ", over two frames: D159" : "")
          : std::string("at the view's end (the game's view hooks)");
  QOR_LOG_INFO(
      "[kestrane] the main 3D view drawn at {}x{} ({:.0f} % of the render resolution, scale "
      "{:.3f}x{:.3f}; kestrane_scene_scale, D174), scaled up to {}x{} by {} {}; the HUD and the "
      "game's effects at {}x{}",
      scene_width, scene_height, 100 * fraction, settings.scales.reduced.x,
      settings.scales.reduced.y, render_width, render_height, Scaling::FilterName(filter), where,
      render_width, render_height);
}

AmbientOcclusion::Settings AmbientOcclusionSettings(const Profile& profile,
                                                    AmbientOcclusion::Quality quality) {
  const std::string& resolution = cvars::kestrane_ao_resolution();
  if (resolution != "half" && resolution != "full") {
    QOR_LOG_WARN("[kestrane] kestrane_ao_resolution \"{}\" unknown: full", resolution);
  }
  const double radius = cvars::kestrane_ao_radius();
  return {
      .quality = quality,
      .radius = radius > 0 ? static_cast<float>(radius) : profile.ao_radius,
      .strength = static_cast<float>(cvars::kestrane_ao_strength()),
      .bright = static_cast<float>(cvars::kestrane_ao_bright()),
      .debug = cvars::kestrane_ao_debug(),
      .half_resolution = resolution == "half",
      .denoise_passes = std::clamp(cvars::kestrane_ao_denoise(), 0, kMostDenoisePasses),
      .denoise_blur = static_cast<float>(
          std::clamp(cvars::kestrane_ao_denoise_blur(), kLeastDenoiseBlur, kMostDenoiseBlur)),
      .noise_moves = cvars::kestrane_ao_noise_moves(),
      .spare_translucent = cvars::kestrane_ao_spare_translucent(),
  };
}

void PrepareAmbientOcclusion(Core& core, ViewSources sources) {
  const AmbientOcclusion::Quality quality = AmbientOcclusion::ParseQuality(cvars::kestrane_ao());
  if (quality == AmbientOcclusion::kOff) return;
  const AmbientOcclusion::Settings settings = AmbientOcclusionSettings(core.profile, quality);
  if (!sources.any()) {
    QOR_LOG_WARN(
        "[kestrane] kestrane_ao: the game marks no views and its profile names no upscale point "
        "(D119): off");
    return;
  }
  core.settings.ao_on = core.ambient_occlusion.Initialize(core.device->render_device(), settings);
  if (core.settings.ao_on) FindViewsFromDraws(core.settings, core.profile, sources);
}

void PrepareMipBias(Core& core, ViewSources sources) {
  const double bias = cvars::kestrane_texture_lod_bias();
  if (bias == 0) return;
  if (!sources.any()) {
    QOR_LOG_WARN(
        "[kestrane] the 3D view's mip bias: the game marks no views and its profile names no "
        "upscale point (D119): none");
    return;
  }
  Settings& settings = core.settings;
  settings.mip_bias = static_cast<float>(std::clamp(bias, -kLargestMipBias, kLargestMipBias));
  if (sources.upscale_point) FindViewsFromDraws(settings, core.profile, sources);
  QOR_LOG_INFO("[kestrane] the main 3D view's textures with a mip bias of {:+.2f} (D178{})",
               settings.mip_bias,
               settings.view_reduced ? ", added to the reduced targets' own (D49)" : "");
}

void PrepareAntialiasing(Core& core) {
  Antialiasing::Mode mode =
      Antialiasing::ParseMode(ModeWithoutUpscaler(cvars::kestrane_antialiasing()));
  if (mode != Antialiasing::kOff && core.profile.scene_resolve == 0) {
    QOR_LOG_INFO("[kestrane] antialiasing: off, the game's profile names no scene resolve");
    mode = Antialiasing::kOff;
  }
  gpu::Device& device = core.device->render_device();
  static_cast<void>(core.scene_antialiasing.Initialize(device, mode));
  const Settings& settings = core.settings;
  if (mode != Antialiasing::kOff && settings.scene_scale_on && settings.views_from_draws &&
      core.profile.upscale_resolve == core.profile.scene_resolve &&
      core.view_antialiasing.Initialize(device, mode)) {
    QOR_LOG_INFO(
        "[kestrane] antialiasing ({}) on the main 3D view's reduced image, before it is scaled up "
        "(D174)",
        Antialiasing::ModeName(mode));
  }
}

// With the scene scale, the view has had the filter already, and the rest of the picture is drawn
// at the window's size.
void PrepareWindowScaling(Core& core) {
  const bool scene = core.settings.scene_scale_on;
  const Scaling::Filter filter =
      scene ? Scaling::kBilinear : Scaling::ParseFilter(cvars::kestrane_scaling());
  static_cast<void>(core.window_scaling.Initialize(core.device->render_device(), filter,
                                                   scene ? 0 : cvars::kestrane_sharpness(),
                                                   kWindowLabel));
}

}  // namespace

void PreparePostProcessing(Core& core) {
  const ViewSources sources = FindViewSources(core.profile);
  PrepareSceneScale(core, sources);
  PrepareAmbientOcclusion(core, sources);
  PrepareMipBias(core, sources);
  PrepareAntialiasing(core);
  PrepareWindowScaling(core);
}

}  // namespace kestrane::renderer
