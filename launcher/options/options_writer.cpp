// From LauncherOptions to halvorn_options.toml: the flat keys that the game and its runtime load,
// and the launcher_* keys that only the launcher reads back.

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "common/replace_file.h"
#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/options/launcher_options.h"
#include "launcher/options/option_values.h"
#include "launcher/options/option_words.h"

namespace launcher {
namespace {

constexpr std::string_view kHeaderComment = R"(
# Halvorn Launcher options ("Halvorn Launcher.exe"): written whenever a
# setting changes. HalvornRecomp.exe loads them at startup, after halvorn.toml, without
# showing any window.
# Command line options (for example those of a Steam shortcut) win over these.
# monitor: 1 = primary, 2.. = the others (SDL order).
# launcher_*: launcher only. launcher_render_scale is the choice ("auto" or 1-3); the
# actual scale is draw_resolution_scale_x/y (with "auto", computed for the monitor or the
# window). launcher_window_*: the chosen window size, kept even when playing fullscreen
# (window_width/height are not written then: they are the console video mode).
# launcher_ui_*: the launcher's own window. launcher_language: its texts' language (1 English,
# 3 German, 4 French, 5 Spanish, 6 Italian; 0 = the Windows display language's).
)";

constexpr std::string_view kAspectComment = R"(
# kestrane_fill_screen: Kestrane fills a screen or window that is not 16:9 (true), or keeps
# 16:9 with bars (false). kestrane_aspect: with it, the image's aspect ratio (0 = the screen's;
# 2.3889 = 21:9, 3.5556 = 32:9, with bars where the screen differs). kestrane_resolution_scale: its
# internal resolution, as a multiple of the game's frame height (2 = twice its lines); 0 = the screen's or
# the window's.
)";

constexpr std::string_view kSceneScaleComment = R"(
# kestrane_scene_scale: the 3D scene drawn at this fraction of the internal resolution on each
# axis (0.125 to 1; FSR 1's and NIS's qualities: 0.769, 0.667, 0.588, 0.5, 0.333) and enlarged by
# kestrane_scaling before the HUD and the game's effects; 0 = the whole internal resolution.
# launcher_lower_resolution: what the launcher's lower resolutions lower: scene (the 3D scene only) or
# image (the whole image). launcher_internal_height: the internal resolution chosen for the scene.
)";

constexpr std::string_view kScalingComment = R"(
# kestrane_scaling: bilinear, fsr (AMD FSR 1) or nis (NVIDIA Image Scaling), when the internal
# resolution is lower than the screen's. kestrane_sharpness: 0 to 1 (0 none), or -1 for the
# filter's default (bilinear none, fsr RCAS at 0.2 stops, nis 0.5); AMD CAS sharpens the bilinear image.
# launcher_upscaling_quality: the launcher's Quality row (native, ultra_quality, quality, balanced,
# performance, ultra_performance), which sets the internal resolution with fsr and nis.
)";

constexpr std::string_view kAntialiasingComment = R"(
# kestrane_antialiasing: smaa, fxaa or off; with FSR 3.1 or DLSS, their mode: fsr_native or dlaa (antialiasing
# alone), fsr_quality / dlss_quality, _balanced, _performance, _ultra_performance
# (experimental).
)";

constexpr std::string_view kFrameGenerationComment = R"(
# kestrane_frame_generation: AMD FSR 3.1's, with FSR 3.1 or DLSS; the frame rate chosen is the
# one shown, the game runs at half (experimental).
)";

constexpr std::string_view kKeyboardComment = R"(
# Keyboard and mouse: mnk_mode plays with them; mnk_mouse moves the camera (the right stick) with the
# mouse, mnk_sensitivity its speed; keybind_*: each control's keys, comma-separated alternatives.
)";

constexpr std::string_view kSingingComment = R"(
# Singing: usb_microphone_1/2 are the recording devices of the game's two microphones ("default" = the
# system's, empty = none); usb_microphone_*_channel the channel each takes (0 = all mixed), *_gain its
# gain in dB;
# gamepad_device_subtypes (below) each controller's part.
)";

// The console's video mode for a window that is not 16:9.
constexpr Size kWideVideoMode = {1920, 1080};

constexpr OptionWords<TextureDetail, 3> kTextureBiases = {{"0.0", "-0.5", "-1.0"}};

class FileText {
 public:
  void Comment(std::string_view lines) {
    for (const std::string_view line : common::SplitLines(common::Trim(lines))) {
      text_.append(line).append("\r\n");
    }
  }

  // A boolean, an integer, or a number that is already text.
  void Value(std::string_view key, const auto& value) {
    fmt::format_to(std::back_inserter(text_), "{} = {}\r\n", key, value);
  }

  void String(std::string_view key, std::string_view text) {
    Value(key, '"' + EscapeOptionString(text) + '"');
  }

  // With at most six decimals, and none that are not needed.
  void Decimal(std::string_view key, double number) {
    std::string digits = fmt::format("{:.6f}", number);
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.ends_with('.')) digits.pop_back();
    Value(key, digits);
  }

  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

bool KeepsSixteenByNine(const LauncherOptions& o) {
  return AspectsMatch(o.aspect, kAspect16By9);
}

UpscalingQuality QualityInEffect(const LauncherOptions& o) {
  return ClampUpscalingQuality(o.scaling, o.upscaling_quality);
}

// The whole image's lines as a multiple of the console's; 0 for the output's own.
double ResolutionScale(const LauncherOptions& o) {
  const Size output = o.OutputSize();
  if (o.LowersResolution(output)) return 0;
  const int height = IsSpatial(o.scaling)
                         ? InternalHeightForQuality(output, o.OutputAspect(), QualityInEffect(o))
                         : o.internal_height;
  return static_cast<double>(std::max(height, 0)) / kConsoleSize.height;
}

std::string AntialiasingMode(const LauncherOptions& o) {
  if (!IsTemporal(o.scaling)) return std::string(kAntialiasingWords[o.antialiasing]);
  const bool dlss = o.scaling == Scaling::kDlss;
  if (dlss && QualityInEffect(o) == UpscalingQuality::kNative) return std::string(kDlaaWord);
  return fmt::format("{}{}", dlss ? kDlssPrefix : kFsr3Prefix, kQualityWords[QualityInEffect(o)]);
}

void WriteWindow(const LauncherOptions& o, FileText& file) {
  const bool windowed = o.display_mode == DisplayMode::kWindow;
  const int width = ConvertDpi(o.window_size.width, o.dpi, platform::kDefaultDpi);
  const int height = ConvertDpi(o.window_size.height, o.dpi, platform::kDefaultDpi);

  file.Value("monitor", o.monitor);
  file.Value("fullscreen", !windowed);
  file.Value("fullscreen_exclusive", o.display_mode == DisplayMode::kFullscreen);
  if (windowed) {
    file.Value("window_width", width);
    file.Value("window_height", height);
    if (!MatchesSixteenByNine(o.window_size)) {
      file.Value("video_mode_width", kWideVideoMode.width);
      file.Value("video_mode_height", kWideVideoMode.height);
    }
  }
  file.Value("launcher_window_width", width);
  file.Value("launcher_window_height", height);
}

void WriteXenos(const LauncherOptions& o, FileText& file) {
  if (o.render_scale == 0) {
    file.String("launcher_render_scale", "auto");
  } else {
    file.Value("launcher_render_scale", o.render_scale);
  }
  const DrawScale scale = o.kestrane ? DrawScale() : o.RenderScale();
  file.Value("resolution_scale", 1);
  file.Value("draw_resolution_scale_x", scale.x);
  file.Value("draw_resolution_scale_y", scale.y);
  file.String("gpu_backend", o.use_vulkan ? "vulkan" : "d3d12");
}

void WritePresentation(const LauncherOptions& o, FileText& file) {
  file.String("kestrane_present_mode", o.vsync ? "vsync" : "immediate");
  file.Value("d3d12_allow_variable_refresh_rate_and_tearing", !o.vsync);
  file.Value("vulkan_allow_present_mode_immediate", !o.vsync);
  file.Value("vulkan_allow_present_mode_fifo_relaxed", !o.vsync);
  file.Value("vblank_follows_display", o.vsync);
  if (o.any_frame_rate) file.Value("launcher_any_frame_rate", true);
  file.Value("halvorn_frame_rate", o.frame_rate);
  file.Value("halvorn_ultrawide", !KeepsSixteenByNine(o));
  file.Value("present_letterbox", KeepsSixteenByNine(o));
}

void WriteGame(const LauncherOptions& o, FileText& file) {
  file.Value("user_language", static_cast<int>(o.game_language));
  for (const game::GameToggleInfo& toggle : game::GameToggles()) {
    file.Value(toggle.key, o.game_toggles[toggle.id]);
  }
  for (const game::GameOptionInfo& option : game::GameOptions()) {
    const std::string_view value = option.Value(o.game_options[option.id]);
    if (option.quoted) {
      file.String(option.key, value);
    } else {
      file.Value(option.key, value);
    }
  }
}

void WriteAudio(const LauncherOptions& o, FileText& file) {
  file.Value("audio_wasapi_exclusive", o.audio_wasapi_exclusive);
  file.String("audio_output_device", o.audio_output_device);
  file.String("audio_channels", kAudioChannelWords[o.audio_channels]);
  file.Value("audio_volume", std::clamp(o.audio_volume, 0, kMaxAudioVolume));
  file.Value("audio_mute_unfocused", o.audio_mute_unfocused);
}

// Online play always goes through Steam, so there is no host to join and no port to forward.
void WriteOnline(const LauncherOptions& o, FileText& file) {
  file.Value("online_play", o.online_play);
  file.String("online_host", "");
  file.Value("online_port", std::clamp(o.online_port, 1, kMaxOnlinePort));
  file.Value("online_steam", o.online_play);
  file.Value("online_upnp", false);
  file.String("launcher_online_address", o.online_address);
}

void WriteRuntime(const LauncherOptions& o, FileText& file) {
  file.String("gpu_adapter", o.gpu_adapter);
  file.Value("debug_hotkeys", o.debug_hotkeys);
  file.Value("anisotropic_override", static_cast<int>(o.anisotropic_override));
}

void WriteKestrane(const LauncherOptions& o, FileText& file) {
  const bool fills_screen = !KeepsSixteenByNine(o);
  const double scene_scale = o.SceneScale(o.OutputSize());
  const bool height_lowers_scene = scene_scale > 0 && o.scaling == Scaling::kBilinear;

  file.Value("kestrane", o.kestrane);
  file.Comment(kAspectComment);
  file.Value("kestrane_fill_screen", fills_screen);
  file.Value("kestrane_aspect", fmt::format("{:.4f}", fills_screen ? o.aspect : 0.0));
  file.Decimal("kestrane_resolution_scale", ResolutionScale(o));
  file.Comment(kSceneScaleComment);
  file.Decimal("kestrane_scene_scale", scene_scale);
  file.String("launcher_lower_resolution", o.lower_scene_only ? "scene" : "image");
  file.Value("launcher_internal_height", height_lowers_scene ? o.internal_height : 0);
  file.Comment(kScalingComment);
  file.String("kestrane_scaling", kScalingWords[o.scaling]);
  file.Decimal("kestrane_sharpness", SharpnessValue(o.scaling, o.sharpness));
  file.String("launcher_upscaling_quality", kQualityWords[QualityInEffect(o)]);
  file.Comment(kAntialiasingComment);
  file.String("kestrane_antialiasing", AntialiasingMode(o));
  file.Comment(kFrameGenerationComment);
  file.Value("kestrane_frame_generation", o.frame_generation);
  file.String("kestrane_ao", kAmbientOcclusionWords[o.ao]);
  file.Value("kestrane_texture_lod_bias", kTextureBiases[o.texture_lod_bias]);
  file.Value("kestrane_upscaler_lod_bias", o.upscaler_lod_bias ? "-1.0" : "0.0");
}

void WriteKeyboard(const LauncherOptions& o, FileText& file) {
  const bool drums = o.KeyboardPlaysDrums();
  const auto tap_target = [](bool strums) { return strums ? "dpad_down" : ""; };
  const auto write_keybind = [&](std::string_view prefix, const Keybinds& keybinds, size_t i) {
    file.String(fmt::format("{}{}", prefix, KeybindKey(KeyboardControl(i))), keybinds[i]);
  };

  file.Comment(kKeyboardComment);
  file.Value("mnk_mode", o.mnk_mode);
  file.Value("mnk_mouse", o.mnk_mouse);
  file.String("mnk_tap_target", tap_target(o.mnk_tap_target && !drums));
  file.String("gamepad_tap_target", tap_target(o.gamepad_tap_target));
  file.Value("mnk_sensitivity", fmt::format("{:.2f}", o.mnk_sensitivity));
  for (size_t i = 0; i < kKeyboardControlCount; ++i) {
    write_keybind("", drums ? o.drum_keybinds : o.guitar_keybinds, i);
  }
  for (size_t i = 0; i < kKeyboardControlCount; ++i) {
    write_keybind(kDrumKeybindPrefix, o.drum_keybinds, i);
    if (drums) write_keybind(kGuitarKeybindPrefix, o.guitar_keybinds, i);
  }
}

void WriteControllers(const LauncherOptions& o, FileText& file) {
  file.String("gamepad_remap", o.gamepad_remap);
  file.String("gamepad_device_remap", o.gamepad_device_remap);
  file.String("gamepad_whammy_calibration", o.gamepad_whammy_calibration);
  file.String("gamepad_tilt_calibration", o.gamepad_tilt_calibration);
  file.Comment(kSingingComment);
  for (size_t i = 0; i < kMicrophoneCount; ++i) {
    const std::string key = fmt::format("usb_microphone_{}", i + 1);
    file.String(key, o.usb_microphones[i]);
    file.Value(key + "_channel", o.usb_microphone_channels[i]);
    file.Value(key + "_gain", o.usb_microphone_gains[i]);
  }
  file.String("gamepad_device_subtypes", o.gamepad_device_subtypes);
}

void WriteLauncher(const LauncherOptions& o, FileText& file) {
  file.Value("launcher_language", static_cast<int>(o.launcher_language));
  file.Value("launcher_check_updates", o.check_updates);
  file.Value("launcher_beta_updates", o.beta_updates);
  if (o.last_update_check > 0) file.Value("launcher_last_update_check", o.last_update_check);
  file.Value("launcher_ui_fullscreen", o.ui_fullscreen);
  file.Value("launcher_ui_maximized", o.ui_maximized);
  if (o.ui_width > 0 && o.ui_height > 0) {
    file.Value("launcher_ui_width", o.ui_width);
    file.Value("launcher_ui_height", o.ui_height);
  }
}

}  // namespace

std::string LauncherOptions::ToFileText() const {
  FileText file;
  file.Comment(kHeaderComment);
  for (const auto write :
       {WriteWindow, WriteXenos, WritePresentation, WriteGame, WriteAudio, WriteOnline,
        WriteRuntime, WriteKestrane, WriteKeyboard, WriteControllers, WriteLauncher}) {
    write(*this, file);
  }
  return file.Take();
}

bool LauncherOptions::Save() {
  if (file_unreadable && !ReadAgain()) {
    LogLine("options: {} was not read, so it is left as it is", platform::Utf8FromPath(path));
    return false;
  }
  if (const std::error_code error = common::ReplaceFile(path, ToFileText())) {
    LogLine("options: {} could not be written: {}", platform::Utf8FromPath(path), error.message());
    return false;
  }
  return true;
}

}  // namespace launcher
