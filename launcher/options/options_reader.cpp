// From the configuration files to LauncherOptions. Every key has a default and a rule for values
// that make no sense.

#include <algorithm>
#include <cmath>

#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/options/launcher_options.h"
#include "launcher/options/option_values.h"
#include "launcher/options/option_words.h"
#include "platform/files.h"

namespace launcher {
namespace {

// Far beyond any screen, yet small enough that no size derived from them overflows.
constexpr int kMaxPixels = 65535;
// An aspect outside these limits is read as 0, which EffectiveAspect takes as "use the aspect of
// the size".
constexpr double kMinAspect = 0.01;
constexpr double kMaxAspect = 100;

int PixelsOrZero(double pixels) {
  // The range is tested before the conversion, so a huge value gives 0 instead of overflowing the
  // int.
  return pixels > 0 && pixels <= kMaxPixels ? static_cast<int>(std::lround(pixels)) : 0;
}

// "fullscreen" set to false wins over the other two keys. Of those, "fullscreen_exclusive" is
// preferred, and "fullscreen_borderless_window" counts only when the first is absent or empty,
// with its meaning reversed: false there gives kFullscreen. With neither key the result is
// kBorderless.
DisplayMode ReadDisplayMode(const OptionValues& values) {
  if (!values.OptionBool("fullscreen", true)) return DisplayMode::kWindow;
  bool exclusive = false;
  if (!values.Raw("fullscreen_exclusive").empty()) {
    exclusive = values.OptionBool("fullscreen_exclusive", false);
  } else if (!values.Raw("fullscreen_borderless_window").empty()) {
    exclusive = !values.OptionBool("fullscreen_borderless_window", false);
  }
  return exclusive ? DisplayMode::kFullscreen : DisplayMode::kBorderless;
}

Size ReadWindowSize(const OptionValues& values, int dpi) {
  // The launcher's own key comes first; "window_width" is used only when that key is missing or
  // does not begin with a number. A 0 in the launcher's key is a number, so it does not fall
  // through to the other.
  const int width =
      PixelsOrZero(values.OptionInt("launcher_window_width", values.OptionInt("window_width", 0)));
  const int height = PixelsOrZero(
      values.OptionInt("launcher_window_height", values.OptionInt("window_height", 0)));
  // One unusable side discards both, so a size never mixes a stored width with a default height.
  if (width == 0 || height == 0) return kConsoleSize;
  // The file holds sizes as measured at kDefaultDpi. On a monitor with twice that DPI, a stored
  // 1280x720 becomes 2560x1440.
  return {ConvertDpi(width, platform::kDefaultDpi, dpi),
          ConvertDpi(height, platform::kDefaultDpi, dpi)};
}

double ReadAspect(const OptionValues& values) {
  // Without filling the screen the aspect is fixed at 16:9, whatever "kestrane_aspect" says.
  if (!values.OptionBool("kestrane_fill_screen", true)) return kAspect16By9;
  const double aspect = values.OptionDouble("kestrane_aspect", 0);
  return aspect >= kMinAspect && aspect <= kMaxAspect ? aspect : 0;
}

void ReadDisplay(const OptionValues& values, int dpi, LauncherOptions& o) {
  o.monitor = std::max(values.OptionInt("monitor", 1), 1);
  o.display_mode = ReadDisplayMode(values);
  o.window_size = ReadWindowSize(values, dpi);
  o.aspect = ReadAspect(values);
  // Only the word "immediate" turns vsync off; an absent or unknown value leaves it on.
  o.vsync = values.Raw("kestrane_present_mode") != "immediate";
  o.any_frame_rate = values.OptionBool("launcher_any_frame_rate", o.any_frame_rate);

  const double rate = std::round(values.OptionDouble("halvorn_frame_rate", 0));
  // A rate that is not among the choices leaves the default in place. The rounding before it lets
  // 59.94 count as 60.
  if (std::ranges::count(FrameRateChoices(), rate) > 0) o.frame_rate = static_cast<int>(rate);
}

// False when `mode` names no temporal upscaler.
bool ReadTemporalUpscaler(std::string_view mode, LauncherOptions& o) {
  if (mode == kDlaaWord) {
    o.scaling = Scaling::kDlss;
    o.upscaling_quality = UpscalingQuality::kNative;
    return true;
  }
  // The two prefixes are the only sign of a temporal upscaler besides kDlaaWord. An unknown
  // quality after the prefix still selects the upscaler and keeps the quality that `o` already
  // has.
  if (!mode.starts_with(kDlssPrefix) && !mode.starts_with(kFsr3Prefix)) return false;
  o.scaling = mode.starts_with(kDlssPrefix) ? Scaling::kDlss : Scaling::kFsr3;
  // Cuts at the first underscore only, so "fsr_ultra_performance" leaves "ultra_performance"
  // whole.
  o.upscaling_quality =
      kQualityWords.Find(mode.substr(mode.find('_') + 1)).value_or(o.upscaling_quality);
  return true;
}

void ReadScaling(const OptionValues& values, LauncherOptions& o) {
  // The scale is a factor on the console's 720 lines: 1.5 gives 1080. An absent key gives 0.
  o.internal_height =
      PixelsOrZero(values.OptionDouble("kestrane_resolution_scale", 0) * kConsoleSize.height);

  const std::string_view mode = values.Raw("kestrane_antialiasing");
  // The antialiasing key is looked at first because kScalingWords has "bilinear" for the temporal
  // upscalers too, and Find returns the first match, so "kestrane_scaling" alone cannot tell them
  // apart. When one is found, the height computed above stands and the keys below are not read.
  if (ReadTemporalUpscaler(mode, o)) return;
  o.antialiasing = kAntialiasingWords.Find(mode).value_or(o.antialiasing);
  o.scaling = kScalingWords.Find(values.Raw("kestrane_scaling")).value_or(o.scaling);
  o.upscaling_quality =
      kQualityWords.Find(values.Raw("launcher_upscaling_quality")).value_or(o.upscaling_quality);
  // Anything but "image", an absent key included, means that only the scene is lowered.
  o.lower_scene_only = values.Raw("launcher_lower_resolution") != "image";

  if (IsSpatial(o.scaling)) {
    o.internal_height = 0;  // The quality decides it.
  } else if (o.lower_scene_only) {
    // Replaces the height derived from the resolution scale, even with 0 when the launcher's key
    // is absent. When the whole image is lowered, the derived height stays.
    o.internal_height = PixelsOrZero(values.OptionInt("launcher_internal_height", 0));
  }
}

int ReadRenderScale(const OptionValues& values) {
  // Returns at once, since "auto" is not a number and would otherwise fall through to the
  // draw_resolution_scale keys.
  if (values.Raw("launcher_render_scale") == "auto") return 0;
  int scale = values.OptionInt("launcher_render_scale", 0);
  if (scale <= 0) {
    const int x = values.OptionInt("draw_resolution_scale_x", 0);
    // The two axes count only when they agree: 2 and 2 give 2, while 2 and 3 give 0. The clamp
    // below also turns an equal negative pair into 0.
    scale = x == values.OptionInt("draw_resolution_scale_y", 0) ? x : 0;
  }
  return std::clamp(scale, 0, kMaxRenderScale);
}

Anisotropy ReadAnisotropy(const OptionValues& values) {
  constexpr int kHighest = static_cast<int>(Anisotropy::k16x);
  constexpr int kOneSample = 1;
  // An absent key reads as the highest level, so the default is k16x.
  const int level = values.OptionInt("anisotropic_override", kHighest);
  // Negative levels and level 1 are handled before the cast; other levels are taken as the
  // enumerator's own number, with anything above k16x lowered to it.
  if (level < 0) return Anisotropy::k4x;
  if (level == kOneSample) return Anisotropy::kOff;
  return static_cast<Anisotropy>(std::min(level, kHighest));
}

// The nearest of the biases 0, -0.5 and -1.
TextureDetail ReadTextureDetail(const OptionValues& values) {
  const double bias = values.OptionDouble("kestrane_texture_lod_bias", 0);
  // The cut-offs lie halfway between the three biases, and a value exactly on one goes to the
  // sharper side: -0.6 gives kSharper, -0.75 gives kSharpest.
  if (bias <= -0.75) return TextureDetail::kSharpest;
  return bias <= -0.25 ? TextureDetail::kSharper : TextureDetail::kNormal;
}

void ReadGraphics(const OptionValues& values, LauncherOptions& o) {
  o.kestrane = values.OptionBool("kestrane", o.kestrane);
  o.use_vulkan = values.Raw("gpu_backend") == "vulkan";
  o.gpu_adapter = values.OptionString("gpu_adapter");
  o.render_scale = ReadRenderScale(values);
  ReadScaling(values, o);
  // Needs the scaling that ReadScaling has just set, because the sharpness index is looked up for
  // that filter.
  o.sharpness = NearestSharpnessIndex(o.scaling, values.OptionDouble("kestrane_sharpness", -1));
  o.frame_generation = values.OptionBool("kestrane_frame_generation", o.frame_generation);
  o.anisotropic_override = ReadAnisotropy(values);
  o.ao = kAmbientOcclusionWords.Find(values.Raw("kestrane_ao")).value_or(o.ao);
  o.texture_lod_bias = ReadTextureDetail(values);
  o.upscaler_lod_bias = values.OptionDouble("kestrane_upscaler_lod_bias", 0) <= -0.5;
}

// Finds the position of `text` in the option's list of values, or the default position when it is
// not there. Numbers are compared by value, so "1.0" finds an entry written as "1".
int ReadGameOption(std::string_view text, const game::GameOptionInfo& option) {
  const std::optional<double> number = ParseWholeDouble(text);
  const auto found = std::ranges::find_if(option.values, [&](std::string_view value) {
    // The test of `number` is needed because two empty optionals compare equal; without it, a word
    // that is not a number would match the first entry that is not a number either.
    return value == text || (number && number == ParseWholeDouble(value));
  });
  if (found == option.values.end()) return option.default_index;
  return static_cast<int>(found - option.values.begin());
}

void ReadGame(const OptionValues& values, LauncherOptions& o) {
  o.game_language = ResolveLanguage(LanguageFromNumber(values.OptionInt("user_language", 0)));
  for (const game::GameToggleInfo& toggle : game::GameToggles()) {
    o.game_toggles[toggle.id] = values.OptionBool(toggle.key, toggle.default_value);
  }
  for (const game::GameOptionInfo& option : game::GameOptions()) {
    o.game_options[option.id] = ReadGameOption(values.Raw(option.key), option);
  }
  o.debug_hotkeys = values.OptionBool("debug_hotkeys", o.debug_hotkeys);
}

void ReadAudio(const OptionValues& values, LauncherOptions& o) {
  o.audio_output_device = values.OptionString("audio_output_device");
  // The word "default" and an absent key both end as an empty device name.
  if (o.audio_output_device == "default") o.audio_output_device.clear();
  o.audio_channels =
      kAudioChannelWords.Find(values.Raw("audio_channels")).value_or(o.audio_channels);
  o.audio_volume = std::clamp(values.OptionInt("audio_volume", o.audio_volume), 0, kMaxAudioVolume);
  o.audio_mute_unfocused = values.OptionBool("audio_mute_unfocused", o.audio_mute_unfocused);
  o.audio_wasapi_exclusive = values.OptionBool("audio_wasapi_exclusive", o.audio_wasapi_exclusive);
}

void ReadOnline(const OptionValues& values, LauncherOptions& o) {
  o.online_play = values.OptionBool("online_play", o.online_play);
  o.online_port = std::clamp(values.OptionInt("online_port", o.online_port), 1, kMaxOnlinePort);
  o.online_steam = values.OptionBool("online_steam", o.online_steam);
  // Remembers which key the address came from. An "online_host" that is present but empty counts
  // as not given, and the launcher's own address is read instead.
  o.online_host_given = !values.Raw("online_host").empty();
  o.online_address =
      values.OptionString(o.online_host_given ? "online_host" : "launcher_online_address");
}

void ReadControllers(const OptionValues& values, LauncherOptions& o) {
  // Only whether the key has a value is kept, not the value.
  o.gamepad_tap_target = !values.Raw("gamepad_tap_target").empty();
  o.gamepad_remap = values.OptionString("gamepad_remap");
  o.gamepad_device_remap = values.OptionString("gamepad_device_remap");
  o.gamepad_whammy_calibration = values.OptionString("gamepad_whammy_calibration");
  o.gamepad_tilt_calibration = values.OptionString("gamepad_tilt_calibration");
  o.gamepad_device_subtypes = values.OptionString("gamepad_device_subtypes");

  for (size_t i = 0; i < kMicrophoneCount; ++i) {
    // The keys count from 1 and the arrays from 0, so usb_microphones[0] comes from
    // "usb_microphone_1".
    const std::string key = fmt::format("usb_microphone_{}", i + 1);
    o.usb_microphones[i] = values.OptionString(key);
    o.usb_microphone_channels[i] =
        std::clamp(values.OptionInt(key + "_channel", 0), 0, kMaxMicrophoneChannel);
    const double gain = values.OptionDouble(key + "_gain", o.usb_microphone_gains[i]);
    // The clamp comes before the rounding, so a huge gain in the file cannot overflow the int.
    o.usb_microphone_gains[i] = static_cast<int>(
        std::lround(std::clamp<double>(gain, kMinMicrophoneGain, kMaxMicrophoneGain)));
  }
}

// After ReadControllers, which says what kit the keyboard is.
void ReadKeyboard(const OptionValues& values, LauncherOptions& o) {
  o.mnk_mode = values.OptionBool("mnk_mode", o.mnk_mode);
  o.mnk_mouse = values.OptionBool("mnk_mouse", o.mnk_mouse);
  o.mnk_tap_target = !values.Raw("mnk_tap_target").empty();
  o.mnk_sensitivity = static_cast<float>(
      std::clamp<double>(values.OptionDouble("mnk_sensitivity", o.mnk_sensitivity),
                         kMinMouseSensitivity, kMaxMouseSensitivity));

  // Sets the drum keybinds for the kit before the loop, which then replaces just those that the
  // files name. Done after the loop, it would undo what was read.
  o.ResetDrumKeybinds(DeviceFourLaneFlag(o.gamepad_device_subtypes, kKeyboardDevice));
  for (size_t i = 0; i < kKeyboardControlCount; ++i) {
    const auto read = [&](std::string_view prefix, std::string& keybind) {
      const std::string key = fmt::format("{}{}", prefix, KeybindKey(KeyboardControl(i)));
      // Has is used instead of a test for empty text, so that a key with an empty value clears the
      // keybind while an absent key leaves it alone.
      if (values.Has(key)) keybind = values.OptionString(key);
    };
    read("", o.guitar_keybinds[i]);
    // Read after the bare key, so the launcher's own guitar keybind wins when both are there. The
    // drum set is read only from its prefixed keys.
    read(kGuitarKeybindPrefix, o.guitar_keybinds[i]);
    read(kDrumKeybindPrefix, o.drum_keybinds[i]);
  }
  o.MatchDrumKeybindsToKit();
}

void ReadLauncher(const OptionValues& values, LauncherOptions& o) {
  o.launcher_language = LanguageFromNumber(values.OptionInt("launcher_language", 0));
  o.check_updates = values.OptionBool("launcher_check_updates", o.check_updates);
  o.beta_updates = values.OptionBool("launcher_beta_updates", o.beta_updates);
  o.last_update_check = values.OptionInt64("launcher_last_update_check", 0);
  o.ui_fullscreen = values.OptionBool("launcher_ui_fullscreen", o.ui_fullscreen);
  o.ui_maximized = values.OptionBool("launcher_ui_maximized", o.ui_maximized);
  o.ui_width = PixelsOrZero(values.OptionInt("launcher_ui_width", 0));
  o.ui_height = PixelsOrZero(values.OptionInt("launcher_ui_height", 0));
}

// False when the file is there but cannot be read.
bool ReadOptionsFile(const platform::Path& file, OptionValues& values) {
  const auto text = platform::ReadFileText(file);
  if (text) {
    values.Read(*text);
  } else if (!platform::IsMissing(text.error())) {
    LogLine("options: {} could not be read: {}", platform::Utf8FromPath(file),
            text.error().message());
    return false;
  }
  return true;
}

constexpr char kOptionsFileName[] = "halvorn_options.toml";

// halvorn.toml, then halvorn_options.toml over it. False when the second is there but cannot be
// read.
bool ReadOptionsFiles(const platform::Path& folder, OptionValues& values) {
  // A failure here is logged but does not reach the caller; the result depends on the second file
  // alone.
  ReadOptionsFile(folder / "halvorn.toml", values);
  return ReadOptionsFile(folder / kOptionsFileName, values);
}

}  // namespace

Machine Machine::Inspect() {
  return {platform::ListMonitors(), platform::ListGpuAdapters(), platform::VulkanLoaderPresent()};
}

// Starts from the defaults and lets each reader replace its part. ReadKeyboard must stay after
// ReadControllers, whose device subtypes it uses. What the machine tells, such as the monitors and
// the adapters, is not filled in here.
LauncherOptions LauncherOptions::FromValues(const OptionValues& values, int dpi) {
  LauncherOptions options;
  ReadDisplay(values, dpi, options);
  ReadGraphics(values, options);
  ReadGame(values, options);
  ReadAudio(values, options);
  ReadOnline(values, options);
  ReadControllers(values, options);
  ReadKeyboard(values, options);
  ReadLauncher(values, options);
  return options;
}

namespace {

// The options of these values, with what the machine tells.
LauncherOptions Loaded(const OptionValues& values, Machine machine) {
  // `machine.monitors` must hold at least one monitor, since front() of an empty vector is
  // undefined. The DPI is copied before the list is moved away below.
  const int dpi = machine.monitors.front().dpi;
  LauncherOptions options = LauncherOptions::FromValues(values, dpi);
  options.dpi = dpi;
  options.monitors = std::move(machine.monitors);
  options.gpu_adapters = std::move(machine.gpu_adapters);
  // Comes after the monitors and the window size are in place, since both decide the list; the
  // saved size is included even if it does not fit the monitor.
  options.display_modes = WindowSizeChoices(options.CurrentMonitor(), options.window_size);
  options.vulkan_available = machine.vulkan_available;
  // Both settings are switched off without Vulkan, whatever the files say.
  if (!options.vulkan_available) options.use_vulkan = options.kestrane = false;
  options.upscaling_quality = ClampUpscalingQuality(options.scaling, options.upscaling_quality);
  return options;
}

}  // namespace

LauncherOptions LauncherOptions::Load(const std::filesystem::path& folder, Machine machine) {
  OptionValues values;
  const bool readable = ReadOptionsFiles(folder, values);
  LauncherOptions options = Loaded(values, std::move(machine));
  options.path = folder / kOptionsFileName;
  options.file_unreadable = !readable;
  // Keeps the text of the options as they stand without the unreadable file, so that ReadAgain can
  // tell which settings have changed since.
  if (!readable) options.loaded_text = options.ToFileText();
  return options;
}

// Reads the files once more and lays the settings changed in the meantime over them. When the
// options file still cannot be read, it returns false before anything in the object has changed.
bool LauncherOptions::ReadAgain() {
  OptionValues values;
  if (!ReadOptionsFiles(path.parent_path(), values)) return false;
  // Each line that differs from what Load made is a setting changed since; its key is read last.
  const std::string changed_text = ToFileText();
  // These views point into `loaded_text`, so they may be used only until the assignment to *this
  // below.
  const std::vector<std::string_view> loaded = common::SplitLines(loaded_text);
  for (const std::string_view line : common::SplitLines(changed_text)) {
    // If `loaded_text` has "monitor = 1" and the line is now "monitor = 2", only the new line is
    // read, and it replaces the value from the file. Lines that are the same leave the file's
    // value in force.
    if (std::ranges::find(loaded, line) == loaded.end()) values.Read(line);
  }
  // Loaded does not set `path`, and the assignment replaces the whole object, so the path is
  // copied first and put back after. The monitors and adapters are moved out of the object and
  // return through the result, so the machine is not inspected again.
  const std::filesystem::path options_file = path;
  *this = Loaded(values, {std::move(monitors), std::move(gpu_adapters), vulkan_available});
  path = options_file;
  LogLine("options: {} read again", platform::Utf8FromPath(path));
  return true;
}

}  // namespace launcher
