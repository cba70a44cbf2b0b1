// Every setting that the launcher edits, as one plain record. A default-constructed record holds
// the defaults; Load fills one from the files and the machine, and Save writes the file that the
// game reads when it starts. The App owns the one copy that the pages change.

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/options/device_parts.h"
#include "launcher/options/game_toggles.h"
#include "launcher/options/keybinds.h"
#include "launcher/options/monitors.h"
#include "launcher/options/resolution.h"
#include "launcher/text/language.h"

namespace launcher {

class OptionValues;

enum class DisplayMode { kFullscreen, kBorderless, kWindow };
enum class Antialiasing { kSmaa, kFxaa, kOff };
enum class AmbientOcclusion { kOff, kLow, kMedium, kHigh, kUltra };
enum class TextureDetail { kNormal, kSharper, kSharpest };
enum class AudioChannels { kAuto, kStereo, kMono };

// The values are those of the runtime's anisotropic_override flag.
enum class Anisotropy { kOff = 0, k2x = 2, k4x = 3, k8x = 4, k16x = 5 };

inline constexpr int kUnlimitedFrameRate = 1000;
inline constexpr int kMaxAudioVolume = 200;
inline constexpr int kMaxOnlinePort = 65535;
inline constexpr float kMinMouseSensitivity = 0.01f;
inline constexpr float kMaxMouseSensitivity = 10.0f;
inline constexpr size_t kMicrophoneCount = 2;
inline constexpr int kMaxMicrophoneChannel = 8;
inline constexpr int kMinMicrophoneGain = -40;
inline constexpr int kMaxMicrophoneGain = 20;
inline constexpr std::string_view kRandomPicture = "<random>";

// The frame rates on offer, ascending; the last is kUnlimitedFrameRate.
std::span<const int> FrameRateChoices();

// What loading needs to know about this PC.
struct Machine {
  std::vector<MonitorInfo> monitors;  // Never empty; the primary one first.
  std::vector<GpuAdapter> gpu_adapters;
  bool vulkan_available = false;

  static Machine Inspect();
};

struct LauncherOptions {
  // Reads halvorn.toml and then halvorn_options.toml in `folder`. It cannot fail: whatever is
  // missing or makes no sense takes its default.
  static LauncherOptions Load(const std::filesystem::path& folder,
                              Machine machine = Machine::Inspect());

  // The settings alone, without what Load learns from the machine.
  static LauncherOptions FromValues(const OptionValues& values, int dpi);

  // Replaces the options file in one step. When Load could not read it, it is read again first and
  // what was changed since Load goes over what it holds. False, with the old file left as it was,
  // when it cannot be written or still cannot be read.
  [[nodiscard]] bool Save();

  // What Load could not read, read now, with what was changed since Load over it. False while it
  // still cannot be read.
  bool ReadAgain();

  // The contents of the options file.
  std::string ToFileText() const;

  // Display and graphics.
  const MonitorInfo& CurrentMonitor() const;
  Size OutputSize() const;
  double OutputAspect() const { return EffectiveAspect(OutputSize(), aspect); }
  DrawScale RenderScale() const;
  // The fraction of the output that the 3D scene is drawn at on each axis; 0 when it is not lowered
  // on its own.
  double SceneScale(Size output) const;
  bool LowersResolution(Size output) const;
  // Keeps the window size and the frame rate valid; call it after changing `monitor`.
  void MonitorChanged();
  void SnapFrameRate();

  // The keyboard as an instrument.
  bool KeyboardPlaysDrums() const;
  bool KeyboardIsFourLaneKit() const;
  Keybinds& ActiveKeybinds() { return KeyboardPlaysDrums() ? drum_keybinds : guitar_keybinds; }
  const Keybinds& ActiveKeybinds() const {
    return KeyboardPlaysDrums() ? drum_keybinds : guitar_keybinds;
  }
  bool DrumKeybindsAreDefault(bool four_lanes) const;
  void ResetDrumKeybinds(bool four_lanes);
  // Follows a change of the keyboard's kit, unless the player has edited the drum keys.
  void MatchDrumKeybindsToKit();
  void ResetKeyboardAndMouse();

  // Highway pictures. Names compare without regard to case.
  std::string HighwayPictureDarkening(std::string_view name) const;  // Empty: the default applies.
  void SetHighwayPictureDarkening(std::string_view name, std::string_view value);
  bool IsFavoritePicture(std::string_view name) const;
  void ToggleFavoritePicture(std::string_view name);
  void NoteRecentPicture(std::string_view name);

  // One reset for each category of the Mods and Settings pages.
  void ResetHighway();
  void ResetGameplay();
  void ResetStage();
  void ResetSound();
  void ResetTools();
  void ResetDisplay();
  void ResetGraphics();
  void ResetEffects();
  void ResetAudio();
  void ResetGame();
  void ResetOnline();
  void ResetToggleGroups(std::initializer_list<game::ToggleGroup> groups);

  // Display.
  int monitor = 1;  // Counted from 1.
  DisplayMode display_mode = DisplayMode::kBorderless;
  Size window_size = kConsoleSize;  // Physical pixels; the file holds 96-DPI units.
  double aspect = 0.0;              // 0: the screen's own.
  int frame_rate = 60;
  bool any_frame_rate = false;
  bool vsync = true;

  // Graphics.
  bool kestrane = true;
  bool use_vulkan = false;  // Xenos's API; Direct3D 12 otherwise.
  std::string gpu_adapter;  // A GpuAdapter's id; empty: automatic.
  int render_scale = 0;     // With Xenos; 0: automatic.
  int internal_height = 0;  // With Kestrane, in lines; 0: the output's.
  bool lower_scene_only = true;
  Scaling scaling = Scaling::kBilinear;
  UpscalingQuality upscaling_quality = UpscalingQuality::kQuality;
  Sharpness sharpness = Sharpness::kOff;
  Antialiasing antialiasing = Antialiasing::kSmaa;
  bool frame_generation = false;
  Anisotropy anisotropic_override = Anisotropy::k16x;
  AmbientOcclusion ao = AmbientOcclusion::kOff;
  TextureDetail texture_lod_bias = TextureDetail::kNormal;
  bool upscaler_lod_bias = false;

  // The game and its mods.
  Language game_language = Language::kEnglish;
  game::ToggleValues game_toggles = game::DefaultToggles();
  game::OptionIndices game_options = game::DefaultOptions();
  bool debug_hotkeys = false;

  // Audio.
  std::string audio_output_device;  // Empty: the system's default.
  AudioChannels audio_channels = AudioChannels::kAuto;
  int audio_volume = 100;  // Percent.
  bool audio_mute_unfocused = false;
  bool audio_wasapi_exclusive = false;

  // Highway pictures. The options file has no keys for these, so they last for one run.
  std::string highway_folder;
  std::string highway_default_folder;
  std::string highway_picture;  // Empty: the game's own; or kRandomPicture; or a file name.
  bool highway_random_favourites = false;
  std::vector<std::string> highway_favourites;
  std::string highway_default_darkening = "off";
  std::vector<std::pair<std::string, std::string>> highway_darkening;  // Name and darkening.
  std::vector<std::string> highway_recent;                             // The latest first.

  // Online play.
  bool online_play = false;
  bool online_host_given = false;
  std::string online_address;
  int online_port = 3074;
  bool online_steam = false;  // As read; the file gets `online_play` under this key.

  // Keyboard and mouse.
  bool mnk_mode = false;
  bool mnk_mouse = false;
  bool mnk_tap_target = false;  // A fret key strums by itself.
  float mnk_sensitivity = 1.0f;
  Keybinds guitar_keybinds = DefaultGuitarKeybinds();
  Keybinds drum_keybinds = DefaultDrumKeybinds(/*four_lanes=*/false);

  // Controllers and microphones.
  bool gamepad_tap_target = false;  // A fret button strums by itself.
  std::string gamepad_remap;
  std::string gamepad_device_remap;
  std::string gamepad_action_mapping;  // Not in the options file.
  std::string gamepad_whammy_calibration;
  std::string gamepad_tilt_calibration;
  std::string gamepad_device_subtypes;  // See device_parts.h.
  // Recording devices: "default" is the system's, empty is none.
  std::array<std::string, kMicrophoneCount> usb_microphones;
  std::array<int, kMicrophoneCount> usb_microphone_channels = {0, 0};   // 0: all, mixed.
  std::array<int, kMicrophoneCount> usb_microphone_gains = {-12, -12};  // Decibels.

  // The launcher itself.
  Language launcher_language = Language::kSystem;
  bool check_updates = true;
  bool beta_updates = false;
  int64_t last_update_check = 0;  // Seconds since 1970; 0: never.
  bool ui_fullscreen = true;
  bool ui_maximized = false;
  int ui_width = 0;  // 0: not known yet.
  int ui_height = 0;

  // Filled by Load.
  std::vector<MonitorInfo> monitors;
  std::vector<GpuAdapter> gpu_adapters;
  std::vector<Size> display_modes;  // The window sizes on offer on the current monitor.
  int dpi = platform::kDefaultDpi;  // Of the primary monitor.
  bool vulkan_available = false;
  std::filesystem::path path;    // Of the options file.
  bool file_unreadable = false;  // It exists but could not be read, so it must not be replaced.
  std::string loaded_text;       // ToFileText() as Load left it, while file_unreadable.
};

}  // namespace launcher
