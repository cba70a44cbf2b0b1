/*
 * Turns the player's options into the flags that the runtime and renderer read. The flags are the
 * shared state: each step queries what the options file and the earlier steps have set, so the
 * order in LoadLauncherOptions matters. Frame generation first settles the rate at which the game
 * itself runs, a rate above the console's then sets the refresh rate, and the renderer's needs
 * come last, before the summary logs the outcome.
 */
#include "src/startup/options.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "platform/library.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"

namespace halvorn {
namespace {

using qor::cvar::Query;
using qor::cvar::SetFlagByName;

QOR_DEFINE_INT32(
    halvorn_frame_rate, 60, "Halvorn",
    "Frame rate: 60 as on the console, or 72, 75, 90, 100, 120, 144, 160, 165 or 240, or with "
    "V-Sync off 300, 360, 480 or 1000 (experimental; the launcher's Unlimited): the emulated "
    "vertical blank runs at that rate (video_mode_refresh_rate, set at startup) and the game "
    "presents on every one; its clock is real time, so it keeps its speed");

// In order of preference: the first one found beside the executable is used, and the first name is
// also the fallback.
constexpr const char* kPluginBuilds[] = {"qorgpu-xenos", "qorgpu-xenosrd", "qorgpu-xenosd"};

constexpr int kConsoleRate = 60;
// Half of this is the console's rate, so halving never takes the game below 60.
constexpr int kLowestFrameGenerationRate = 120;
// Rates this close to each other count as the same.
constexpr double kRateTolerance = 0.02;
// Keeps a variable-refresh display inside its range.
constexpr double kJustUnder = 0.9975;

// A failed load is only logged, and the options are still applied.
void PreloadPlugin(const platform::Path& library) {
  std::string error;
  if (auto plugin = platform::Library::Load(library, &error)) {
    plugin.KeepLoaded();
  } else {
    QOR_LOG_WARN("[options] Could not load {} ({})", platform::Utf8FromPath(library), error);
  }
}

// The rate that the game itself must run at for `rate` frames to be shown.
int ApplyFrameGeneration(int rate) {
  // Halving applies only with Kestrane on, frame generation on and one of these modes chosen;
  // otherwise the game runs at the full rate.
  const auto mode = Query<std::string>("kestrane_antialiasing");
  const bool upscales = mode == "dlaa" || mode.starts_with("dlss_") || mode.starts_with("fsr_");
  if (!Query<bool>("kestrane_frame_generation") || !Query<bool>("kestrane") || !upscales)
    return rate;
  if (rate < kLowestFrameGenerationRate) {
    SetFlagByName("kestrane_frame_generation", "false");
    QOR_LOG_INFO(
        "[options] frame generation off: it needs halvorn_frame_rate at 120 or more (the game "
        "would run at {} FPS)",
        rate / 2);
    return rate;
  }
  QOR_LOG_INFO("[options] frame generation: {} FPS shown, the game at {}", rate, rate / 2);
  // The division drops a half: 240 gives 120, and 165 gives 82.
  return rate / 2;
}

// For a rate above the console's.
void ApplyRefreshRate(int rate, double display_hz) {
  double refresh = rate;
  const bool known = display_hz > 0;
  const bool vsync = Query<bool>("vblank_follows_display");
  // The tolerance keeps near matches out of this case: 120 on a 119.88 Hz display passes, as
  // 119.88 * 1.02 is about 122.3, while 144 on a 100 Hz display is lowered to 100.
  if (known && vsync && display_hz * (1 + kRateTolerance) < rate) {
    QOR_LOG_INFO(
        "[options] V-Sync on: {} FPS is above the display's {:.3f} Hz, so the game runs at the "
        "display's (V-Sync off for {})",
        rate, display_hz, rate);
    // A display of 59.94 Hz rounds to 60 and returns here, leaving both flags below untouched.
    if (std::lround(display_hz) <= kConsoleRate) return;
    refresh = display_hz;
  } else if (known && !vsync && std::abs(display_hz - rate) <= rate * kRateTolerance) {
    // With 120 chosen on a 120 Hz display this gives 119.7.
    refresh = display_hz * kJustUnder;
    QOR_LOG_INFO(
        "[options] V-Sync off: the game at {:.2f} Hz, just under the display's {:.3f} ({} chosen)",
        refresh, display_hz, rate);
  }
  SetFlagByName("video_mode_refresh_rate", fmt::format("{:f}", refresh));
  SetFlagByName("kestrane_ao_noise_moves", "true");
}

// The two corrections exclude each other: the first needs `kestrane` on, the second needs it off.
void ApplyRendererNeeds() {
  const bool kestrane = Query<bool>("kestrane");
  if (kestrane && Query<std::string>("gpu_backend") != "vulkan") {
    SetFlagByName("gpu_backend", "vulkan");
    QOR_LOG_INFO("[options] gpu_backend set to vulkan: Kestrane draws");
  }
  if (!kestrane && Query<bool>("halvorn_ultrawide") && Query<bool>("present_letterbox")) {
    SetFlagByName("present_letterbox", "false");
    QOR_LOG_INFO("[options] present_letterbox set to false: halvorn_ultrawide stretches the image");
  }
}

const char* DisplayMode() {
  // The exclusive flag has no effect on the result while `fullscreen` is off.
  if (!Query<bool>("fullscreen")) return "window";
  return Query<bool>("fullscreen_exclusive") ? "fullscreen" : "borderless";
}

void LogSummary() {
  const double refresh = Query<double>("video_mode_refresh_rate");
  // A whole rate is logged without decimals, as 60, and a fractional one with three, as 119.700.
  const int decimals = refresh == std::floor(refresh) ? 0 : 3;
  QOR_LOG_INFO(
      "[options] monitor={} scale={}x{} display={} window={}x{} video_mode={}x{} letterbox={} "
      "gpu_backend={} anisotropic={} kestrane={} language={} halvorn_frame_rate={} refresh={:.{}f} "
      "halvorn_ultrawide={}",
      Query<int>("monitor"), Query<int>("draw_resolution_scale_x"),
      Query<int>("draw_resolution_scale_y"), DisplayMode(), Query<int>("window_width"),
      Query<int>("window_height"), Query<int>("video_mode_width"), Query<int>("video_mode_height"),
      Query<bool>("present_letterbox"), Query<std::string>("gpu_backend"),
      Query<int>("anisotropic_override"), Query<bool>("kestrane"), Query<unsigned>("user_language"),
      QOR_FLAG(halvorn_frame_rate), refresh, decimals, Query<bool>("halvorn_ultrawide"));
}

}  // namespace

std::filesystem::path FindGpuPluginDll() {
  const auto path_of = [](const char* name) {
    return platform::ExecutableFolder() / platform::LibraryFileName(name);
  };
  for (const char* name : kPluginBuilds) {
    if (platform::Exists(path_of(name))) return path_of(name);
  }
  return path_of(kPluginBuilds[0]);
}

double RefreshOfMonitor(std::vector<platform::MonitorRefresh> monitors, int monitor) {
  // Being stable, the partition keeps the other monitors in the system's order: A, B, C with B
  // primary become B, A, C, and monitor 2 is A. The list is a by-value parameter, so the caller's
  // order is not disturbed.
  std::ranges::stable_partition(monitors, &platform::MonitorRefresh::primary);
  if (monitors.empty()) return 0;
  // Testing for 1 or more first keeps a negative number from turning into a huge size_t in the
  // cast.
  const bool listed = monitor >= 1 && static_cast<size_t>(monitor) <= monitors.size();
  return monitors[listed ? monitor - 1 : 0].hertz;
}

double QueryMonitorRefreshHz(int monitor) {
  return RefreshOfMonitor(platform::ListMonitorRefreshRates(), monitor);
}

void LoadLauncherOptions(const std::filesystem::path& options_file,
                         const std::filesystem::path& plugin_library,
                         const std::function<double(int)>& monitor_refresh_hz) {
  PreloadPlugin(plugin_library);
  if (platform::Exists(options_file)) {
    qor::cvar::LoadConfig(options_file);
  } else {
    QOR_LOG_INFO("[options] {} does not exist: using halvorn.toml (Halvorn Launcher creates it)",
                 platform::Utf8FromPath(options_file));
  }
  const int rate = ApplyFrameGeneration(QOR_FLAG(halvorn_frame_rate));
  // The rate tested is the game's own: 120 with frame generation has become 60 here, so the
  // monitor is not queried and the refresh rate stays as configured.
  if (rate > kConsoleRate) ApplyRefreshRate(rate, monitor_refresh_hz(Query<int>("monitor")));
  ApplyRendererNeeds();
  LogSummary();
}

}  // namespace halvorn
