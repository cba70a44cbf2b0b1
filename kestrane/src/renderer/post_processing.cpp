/*
 * Turns the options and the game's profile into renderer settings at start-up, and initializes the
 * objects that antialias, shade and scale the picture. The steps share core.settings: the
 * upscaler's outcome rules out the scene scale, enters the mip bias and permits frame generation,
 * and the scene scale in turn changes how the view and the window are filtered. Features that work
 * on the 3D view need a way to find it, either the game's hooks or an upscale point in the
 * profile. One that lacks this is dropped with a warning, and start-up goes on.
 */
#include "kestrane/src/renderer/post_processing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

constexpr char kWindowLabel[] = "to the window";
constexpr char kViewLabel[] = "the 3D view (D174)";
// A smaller positive option is raised to this, so 0.05 draws the view at 0.125 of the render size.
constexpr double kLeastSceneScale = 0.125;
// An option from here up counts as no scaling, so 1.0 leaves the feature off.
constexpr double kLargestSceneScale = 0.999;
constexpr double kLargestMipBias = 4;
constexpr int32_t kMostDenoisePasses = 4;
constexpr double kLeastDenoiseBlur = 0.05, kMostDenoiseBlur = 10;

// The words of kestrane_antialiasing that ask for a temporal upscaler.
struct UpscalerWord {
  std::string_view word;
  int32_t kind;
  uint32_t quality;
};
// Both kinds share the quality numbers, and 0 is the mode that runs at the render resolution. A
// word that is not in this table is taken as a mode for the scene antialiasing instead.
constexpr std::array<UpscalerWord, 10> kUpscalerWords = {{
    {"dlaa", Upscaler::kDlss, 0},
    {"dlss_quality", Upscaler::kDlss, 1},
    {"dlss_balanced", Upscaler::kDlss, 2},
    {"dlss_performance", Upscaler::kDlss, 3},
    {"dlss_ultra_performance", Upscaler::kDlss, 4},
    {"fsr_native", Upscaler::kFsr, 0},
    {"fsr_quality", Upscaler::kFsr, 1},
    {"fsr_balanced", Upscaler::kFsr, 2},
    {"fsr_performance", Upscaler::kFsr, 3},
    {"fsr_ultra_performance", Upscaler::kFsr, 4},
}};

std::string_view ProviderName(int32_t kind) { return kind == Upscaler::kFsr ? "FSR 3.1" : "DLSS"; }

// Whether the game's hooks mark the view, and whether the view can be found at all.
struct ViewSources {
  bool hooks = false;
  // The profile's upscale_resolve is not 0. Without hooks, this is the only way to find the view.
  bool upscale_point = false;

  bool any() const { return hooks || upscale_point; }
};

ViewSources FindViewSources(const Profile& profile) {
  const std::string& views = cvars::kestrane_views();
  // "hooks" turns the hooks on whatever the profile says, and "auto" turns them off even if the
  // profile marks views. Any other value follows the profile.
  return {.hooks = views == "hooks" || (views != "auto" && profile.marks_views),
          .upscale_point = profile.upscale_resolve != 0};
}

// A feature of the view that finds it from the draws, when the hooks do not mark it.
void FindViewsFromDraws(Settings& settings, const Profile& profile, ViewSources sources) {
  // Several features may ask for this, and only the first request has an effect. Without hooks,
  // callers must have checked that there is an upscale point, since the view is found by it.
  if (sources.hooks || settings.views_from_draws) return;
  settings.views_from_draws = true;
  settings.view_spans_two_frames = profile.view_pause_caller != 0;
}

// The upscaler's view found from the draws may be paused at the end of one frame and taken up in
// the next.
void LogUpscaledViewOverTwoFrames(const Core& core, std::string_view provider) {
  const Profile& profile = core.profile;
  QOR_LOG_INFO(
      "[kestrane] {}: the main 3D view may span two frames (D159): the copy of the output's size "
      "returning to {:#x} from {:#x} pauses it, without {}, and the rest of that frame is drawn at "
      "the render scale; the next frame takes the view up with the same jitter{}, and {} runs once "
      "a pair, {}; its history, the draws' matching (D48) and the camera vote (D118) go from pair "
      "to pair; a frame the game draws whole is one view, as before",
      core.upscaler.Name(), profile.upscale_resolve, profile.view_pause_caller, provider,
      core.settings.view_reduced ? " and the reduced targets" : "", provider,
      profile.upscale_resolve_caller
          ? fmt::format("at the copy from {:#x}", profile.upscale_resolve_caller)
          : std::string("at the next copy of that size through it"));
}

// Sets the upscaler up for the mode of kestrane_antialiasing; returns the antialiasing left for
// the scene resolve: none while the upscaler is on, SMAA when it could not be had.
std::string PrepareUpscaler(Core& core, ViewSources sources) {
  std::string mode = cvars::kestrane_antialiasing();
  const auto word = std::ranges::find(kUpscalerWords, mode, &UpscalerWord::word);
  // The word goes back unchanged for PrepareAntialiasing to parse, and upscaler_on is left as it
  // was.
  if (word == kUpscalerWords.end()) return mode;

  Settings& settings = core.settings;
  Upscaler& upscaler = core.upscaler;
  const auto [width, height] = settings.output;
  const Scale render = settings.scales.normal;
  // The size the upscaler must deliver, which is the game's output at the normal scale. What it
  // draws at can be smaller and is asked of it after Initialize.
  const uint32_t render_width = render.HostWidth(width), render_height = render.HostHeight(height);
  upscaler.SetFrameGenerationDepth(cvars::kestrane_frame_generation());
  if (word->kind == Upscaler::kDlss) {
    upscaler.SetDlssModel(cvars::kestrane_dlss_model(), cvars::kestrane_dlss_log());
  }
  bool on = upscaler.Initialize(core.device->render_device(), render_width, render_height,
                                word->quality, word->kind);
  // Judged by the sizes the upscaler reports, not by the quality word: a mode that ends up drawing
  // at the render size is treated as native antialiasing. The sizes are compared only when
  // Initialize succeeded.
  const bool upscales = on && (upscaler.render_width() != render_width ||
                               upscaler.render_height() != render_height);
  if (cvars::kestrane_upscale_late()) {
    // The frame generation option is read here because settings.frame_generation is not decided
    // until PrepareFrameGeneration, the last step.
    settings.upscale_late = upscales && word->kind == Upscaler::kDlss &&
                            !cvars::kestrane_frame_generation();
    upscaler.SetLate(settings.upscale_late);
    QOR_LOG_INFO("[kestrane] kestrane_upscale_late: {} (D164)",
                 settings.upscale_late
                     ? "DLSS's evaluation one frame late, first thing in the next frame"
                     : "not applied: it needs a DLSS mode that upscales (not DLAA), without frame "
                       "generation");
  }
  if (on && !sources.hooks) {
    if (sources.upscale_point) {
      FindViewsFromDraws(settings, core.profile, sources);
      // With no hooks to mark the view, the camera's motion has to come from the draws too, so the
      // vote is on whatever its own option says.
      settings.camera_vote = true;
    } else {
      QOR_LOG_WARN(
          "[kestrane] {}: the game marks no views and its profile names no upscale point (D119): "
          "SMAA instead",
          upscaler.Name());
      // Falls into the branch below, so a missing view ends the same way as a failed Initialize:
      // upscaler_on is false and the scene resolve gets SMAA.
      on = false;
    }
  }
  settings.upscaler_on = on;
  if (!on) {
    QOR_LOG_INFO("[kestrane] antialiasing: {} not available, SMAA instead",
                 ProviderName(word->kind));
    return "smaa";
  }
  settings.object_motion = cvars::kestrane_object_motion();
  // The option can only add the vote. It must not clear one that was turned on above for a view
  // found from the draws.
  settings.camera_vote = settings.camera_vote || cvars::kestrane_camera_vote();
  settings.jitter_after_upscale = core.profile.jitter_after_upscale;
  std::string description;
  if (upscales) {
    settings.view_reduced = true;
    // Relative to the game's output size, not to the render size. With an output 1280 wide, a
    // render width of 1920 and an upscaler drawing at 1280, the scale is 1.0, not 0.667.
    settings.scales.reduced = {static_cast<float>(upscaler.render_width()) / width,
                               static_cast<float>(upscaler.render_height()) / height};
    description = fmt::format(
        "{} (experimental, D53): the 3D view drawn at {}x{} (scale {:.3f}x{:.3f}), upscaled to "
        "{}x{} by {}",
        upscaler.Name(), upscaler.render_width(), upscaler.render_height(),
        settings.scales.reduced.x, settings.scales.reduced.y, render_width, render_height,
        ProviderName(word->kind));
  } else {
    description = word->kind == Upscaler::kFsr
                      ? "FSR 3.1 Native AA (AMD FSR 3.1 at the render resolution)"
                      : "DLAA (NVIDIA DLSS at the render resolution)";
  }
  QOR_LOG_INFO("[kestrane] antialiasing: {}{}{}", description,
               settings.object_motion ? ", with the motion of objects that move on their own"
                                      : ", with the camera's motion only",
               settings.views_from_draws
                   ? "; the main 3D view and the camera's motion found from the draws (D118, D119)"
               : settings.camera_vote
                   ? "; the camera's motion from a vote of the main view's draws (D118)"
                   : "");
  if (settings.jitter_after_upscale) {
    QOR_LOG_INFO(
        "[kestrane] {}: after the upscale point, a perspective draw of the output's size that "
        "tests depth against the main 3D view's depth gets the view's jitter (D161)",
        upscaler.Name());
  }
  if (settings.views_from_draws && settings.view_spans_two_frames) {
    LogUpscaledViewOverTwoFrames(core, ProviderName(word->kind));
  }
  return "off";
}

void PrepareSceneScale(Core& core, ViewSources sources) {
  Settings& settings = core.settings;
  const double option = cvars::kestrane_scene_scale();
  // Written as a negated range so that NaN, which fails both comparisons, also leaves the scale
  // off, as 0, negative values and 1 do.
  if (!(option > 0 && option < kLargestSceneScale)) return;
  // The upscaler may already have set scales.reduced for its own drawing size, and the view can
  // have only one reduced scale.
  if (core.settings.upscaler_on) {
    QOR_LOG_INFO("[kestrane] kestrane_scene_scale ignored with {} (D174)", core.upscaler.Name());
    return;
  }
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
  // Only the lower end needs a limit here, as the upper one was checked on entry.
  const double fraction = std::max(kLeastSceneScale, option);
  const Scale render = settings.scales.normal;
  const auto [width, height] = settings.output;
  const uint32_t render_width = render.HostWidth(width), render_height = render.HostHeight(height);
  // Rounded to whole pixels and at least one. A render size of 1920x1080 with the option at 0.67
  // gives 1286.4 and 723.6, so the view is drawn at 1286x724.
  const auto scene_width = static_cast<uint32_t>(std::max(1.0, std::round(render_width * fraction)));
  const auto scene_height =
      static_cast<uint32_t>(std::max(1.0, std::round(render_height * fraction)));
  // PrepareAntialiasing and PrepareWindowScaling read scene_scale_on later, so it has to be
  // settled before they run.
  settings.scene_scale_on = settings.view_reduced = true;
  FindViewsFromDraws(settings, core.profile, sources);
  // Taken from the rounded sizes, so the two axes can differ slightly: 1286x724 for an output of
  // 1280x720 gives about 1.0047 by 1.0056.
  settings.scales.reduced = {static_cast<float>(scene_width) / width,
                             static_cast<float>(scene_height) / height};

  const Scaling::Filter filter = Scaling::ParseFilter(cvars::kestrane_scaling());
  // The user's filter and sharpness are spent here, on the view. PrepareWindowScaling then uses
  // neither.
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
  // An unknown word only causes the warning. It then fails the comparison with "half" below, which
  // gives full resolution.
  if (resolution != "half" && resolution != "full") {
    QOR_LOG_WARN("[kestrane] kestrane_ao_resolution \"{}\" unknown: full", resolution);
  }
  const double radius = cvars::kestrane_ao_radius();
  // A radius of 0 or less means the profile's own. The denoise options are limited to their
  // ranges, so 7 passes become 4 and a blur of 0.01 becomes 0.05, while strength and brightness
  // pass through as given.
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
  // Set only if Initialize succeeds. After a failure ao_on is false, and the next line does not
  // turn on the search for views on its account.
  core.settings.ao_on = core.ambient_occlusion.Initialize(core.device->render_device(), settings);
  if (core.settings.ao_on) FindViewsFromDraws(core.settings, core.profile, sources);
}

void PrepareMipBias(Core& core, ViewSources sources) {
  const bool upscaler = core.settings.upscaler_on;
  // The upscaler's share counts only while it is on. With options of 0.5 and -0.5 the sum is 0
  // with the upscaler, which ends here without a bias, and 0.5 without it.
  const double bias =
      cvars::kestrane_texture_lod_bias() + (upscaler ? cvars::kestrane_upscaler_lod_bias() : 0);
  if (bias == 0) return;
  if (!sources.any()) {
    QOR_LOG_WARN(
        "[kestrane] the 3D view's mip bias: the game marks no views and its profile names no "
        "upscale point (D119): none");
    return;
  }
  Settings& settings = core.settings;
  // Limits the sum, not the two options separately: -3 and -2 add up to -5 and give -4.
  settings.mip_bias = static_cast<float>(std::clamp(bias, -kLargestMipBias, kLargestMipBias));
  if (sources.upscale_point) FindViewsFromDraws(settings, core.profile, sources);
  QOR_LOG_INFO("[kestrane] the main 3D view's textures with a mip bias of {:+.2f} (D178{}){}",
               settings.mip_bias,
               settings.view_reduced ? ", added to the reduced targets' own (D49)" : "",
               upscaler ? ", with the upscaler's" : "");
}

void PrepareAntialiasing(Core& core, const std::string& scene_mode) {
  Antialiasing::Mode mode = Antialiasing::ParseMode(scene_mode);
  // The scene filter is tied to the profile's scene resolve, so with an address of 0 there is no
  // point in the frame to run it at.
  if (mode != Antialiasing::kOff && core.profile.scene_resolve == 0) {
    QOR_LOG_INFO("[kestrane] antialiasing: off, the game's profile names no scene resolve");
    mode = Antialiasing::kOff;
  }
  gpu::Device& device = core.device->render_device();
  static_cast<void>(core.scene_antialiasing.Initialize(device, mode));
  const Settings& settings = core.settings;
  // The view gets a filter of its own only when it is scaled up at the very copy that is also the
  // scene resolve. Initialize stands last in the condition, so these resources are not created for
  // any other setup.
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
  // Bilinear with a sharpness of 0 keeps the picture from being filtered and sharpened a second
  // time. Without the scene scale, the user's filter and sharpness apply here.
  const Scaling::Filter filter =
      scene ? Scaling::kBilinear : Scaling::ParseFilter(cvars::kestrane_scaling());
  static_cast<void>(core.window_scaling.Initialize(core.device->render_device(), filter,
                                                   scene ? 0 : cvars::kestrane_sharpness(),
                                                   kWindowLabel));
}

// Needs the upscaler's view of each frame, and V-Sync to show the two frames a refresh apart.
void PrepareFrameGeneration(Core& core) {
  if (!cvars::kestrane_frame_generation()) return;
  // Tests the outcome, not the option: an upscaler that was asked for but fell back to SMAA does
  // not count.
  if (!core.settings.upscaler_on) {
    QOR_LOG_WARN(
        "[kestrane] frame generation needs DLSS or FSR 3.1 on (their 3D view and motion vectors): "
        "off");
    return;
  }
  // If loading fails, the setting stays as it was and V-Sync is not forced.
  if (!core.frame_generation.Load(core.device->render_device())) return;
  // The presenter goes by this flag: it then presents directly instead of through the record
  // queue, and shows a generated frame ahead of the game's own when one could be made.
  core.settings.frame_generation = true;
  core.device->ForceVsync();
  QOR_LOG_INFO(
      "[kestrane] frame generation: AMD FSR 3.1's, a frame between each two of the game's, with "
      "V-Sync (D123)");
}

}  // namespace

// The order matters. PrepareUpscaler comes first because most later steps read upscaler_on, and
// PrepareSceneScale must precede the antialiasing and window scaling that depend on
// scene_scale_on. The view sources are worked out once and handed on, so the steps agree on them.
void PreparePostProcessing(Core& core) {
  const ViewSources sources = FindViewSources(core.profile);
  const std::string scene_mode = PrepareUpscaler(core, sources);
  PrepareSceneScale(core, sources);
  PrepareAmbientOcclusion(core, sources);
  PrepareMipBias(core, sources);
  // The mode comes from PrepareUpscaler and not from the option, which may hold an upscaler's
  // word.
  PrepareAntialiasing(core, scene_mode);
  PrepareWindowScaling(core);
  PrepareFrameGeneration(core);
}

}  // namespace kestrane::renderer
