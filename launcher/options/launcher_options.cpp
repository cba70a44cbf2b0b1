// What follows from the options, and the edits that touch several of them.

#include "launcher/options/launcher_options.h"

#include <algorithm>

#include "common/strings.h"

namespace launcher {
namespace {

using game::ToggleGroup;
using O = LauncherOptions;

// Must stay ascending, because SnapFrameRate searches it by halving.
constexpr std::array kFrameRates = {60,  72,  75,  90,  100, 120, 144,
                                    160, 165, 240, 300, 360, 480, kUnlimitedFrameRate};
constexpr size_t kMaxRecentPictures = 12;

// Copies the named members from a default-constructed record, so a default is written only once,
// in the header. Members whose default depends on the machine or the folder need a step of their
// own in the resets below.
template <typename... Members>
void ResetMembers(LauncherOptions& options, Members LauncherOptions::*... members) {
  const LauncherOptions defaults;
  ((options.*members = defaults.*members), ...);
}

// The predicate keeps a view of the name, so the name's text must outlive it.
auto IsNamed(std::string_view name) {
  return [name](std::string_view other) { return common::EqualsIgnoringCase(other, name); };
}

}  // namespace

std::span<const int> FrameRateChoices() {
  return kFrameRates;
}

// `monitor` counts from 1 and may name a screen that is gone: 3 with two monitors gives the second
// one. The setting itself is not changed. `monitors` must not be empty.
const MonitorInfo& LauncherOptions::CurrentMonitor() const {
  return monitors[std::clamp(monitor, 1, static_cast<int>(monitors.size())) - 1];
}

Size LauncherOptions::OutputSize() const {
  return display_mode == DisplayMode::kWindow ? window_size : CurrentMonitor().size;
}

DrawScale LauncherOptions::RenderScale() const {
  return render_scale != 0 ? DrawScale{render_scale, render_scale} : AutoRenderScale(OutputSize());
}

// The cases go from the scaling method to the plain height. Temporal scaling gives 0 here because
// it is not counted as lowering the scene on its own. Spatial scaling ignores internal_height and
// takes the inverse of its factor, so a factor of 2 gives 0.5.
double LauncherOptions::SceneScale(Size output) const {
  if (!lower_scene_only || IsTemporal(scaling)) return 0;
  if (IsSpatial(scaling)) {
    return 1 / UpscalingFactor(ClampUpscalingQuality(scaling, upscaling_quality));
  }
  const int full_height = FullHeight(output, EffectiveAspect(output, aspect));
  // With a full height of 1440, an internal height of 1080 gives 0.75, while 0, 1440 or more gives
  // 0: the scene is never drawn larger than the output.
  if (internal_height <= 0 || internal_height >= full_height) return 0;
  return static_cast<double>(internal_height) / full_height;
}

// Temporal scaling is asked for separately, since SceneScale reports 0 for it.
bool LauncherOptions::LowersResolution(Size output) const {
  return IsTemporal(scaling) || SceneScale(output) > 0;
}

// The list of sizes is rebuilt first, because the window size is checked against the new monitor's
// list; a size that is not on it falls back to kConsoleSize.
void LauncherOptions::MonitorChanged() {
  display_modes = WindowSizeChoices(CurrentMonitor());
  SnapFrameRate();
  if (std::ranges::count(display_modes, window_size) == 0) window_size = kConsoleSize;
}

void LauncherOptions::SnapFrameRate() {
  // Takes the highest rate on offer that is not above the current one: 130 becomes 120. The search
  // starts at the second rate, so stepping back one is always possible and anything below 72, even
  // 0, becomes 60.
  frame_rate = *(std::upper_bound(kFrameRates.begin() + 1, kFrameRates.end(), frame_rate) - 1);
}

bool LauncherOptions::KeyboardPlaysDrums() const {
  return DevicePart(gamepad_device_subtypes, kKeyboardDevice) == Instrument::kDrums;
}

bool LauncherOptions::KeyboardIsFourLaneKit() const {
  // The flag counts only together with the drum subtype; on another instrument's entry it is
  // ignored.
  return KeyboardPlaysDrums() && DeviceFourLaneFlag(gamepad_device_subtypes, kKeyboardDevice);
}

bool LauncherOptions::DrumKeybindsAreDefault(bool four_lanes) const {
  return drum_keybinds == DefaultDrumKeybinds(four_lanes);
}

void LauncherOptions::ResetDrumKeybinds(bool four_lanes) {
  drum_keybinds = DefaultDrumKeybinds(four_lanes);
}

// Call it after the keyboard's entry has changed. Keys equal to the other kit's defaults are taken
// as unedited and replaced; a single edited key keeps the whole set. While the keyboard does not
// play drums, nothing changes.
void LauncherOptions::MatchDrumKeybindsToKit() {
  const bool four_lanes = KeyboardIsFourLaneKit();
  if (KeyboardPlaysDrums() && DrumKeybindsAreDefault(!four_lanes)) ResetDrumKeybinds(four_lanes);
}

// Leaves the drum keys alone: their defaults depend on the kit, which ResetDrumKeybinds is told by
// its caller.
void LauncherOptions::ResetKeyboardAndMouse() {
  ResetMembers(*this, &O::guitar_keybinds, &O::mnk_mouse, &O::mnk_tap_target, &O::mnk_sensitivity);
}

std::string LauncherOptions::HighwayPictureDarkening(std::string_view name) const {
  for (const auto& [picture, darkening] : highway_darkening) {
    if (IsNamed(name)(picture)) return darkening;
  }
  return {};
}

void LauncherOptions::SetHighwayPictureDarkening(std::string_view name, std::string_view value) {
  // Copied first: the views may be into the list.
  std::pair<std::string, std::string> entry(name, value);
  // Removing every match first keeps one entry per picture, whatever the case of its letters. An
  // empty value then adds nothing, which puts the picture back to the default darkening.
  std::erase_if(highway_darkening,
                [&](const auto& old) { return IsNamed(entry.first)(old.first); });
  if (!entry.second.empty()) highway_darkening.push_back(std::move(entry));
}

bool LauncherOptions::IsFavoritePicture(std::string_view name) const {
  return std::ranges::any_of(highway_favourites, IsNamed(name));
}

void LauncherOptions::ToggleFavoritePicture(std::string_view name) {
  const auto found = std::ranges::find_if(highway_favourites, IsNamed(name));
  if (found == highway_favourites.end()) {
    highway_favourites.emplace_back(name);
  } else {
    highway_favourites.erase(found);
  }
}

void LauncherOptions::NoteRecentPicture(std::string_view name) {
  std::string picture(name);  // The view may be into the list.
  // Erasing before inserting moves a known picture to the front instead of listing it twice:
  // noting "B" in "a, b, c" gives "B, a, c", with the new spelling.
  std::erase_if(highway_recent, IsNamed(picture));
  highway_recent.insert(highway_recent.begin(), std::move(picture));
  if (highway_recent.size() > kMaxRecentPictures) highway_recent.resize(kMaxRecentPictures);
}

// Goes by the group in each table entry, so a new toggle or option is reset with its group without
// any change here. A group without entries changes nothing.
void LauncherOptions::ResetToggleGroups(std::initializer_list<ToggleGroup> groups) {
  for (const ToggleGroup group : groups) {
    for (const game::GameToggleInfo& toggle : game::GameToggles()) {
      if (toggle.group == group) game_toggles[toggle.id] = toggle.default_value;
    }
    for (const game::GameOptionInfo& option : game::GameOptions()) {
      if (option.group == group) game_options[option.id] = option.default_index;
    }
  }
}

// The folder returns to highway_default_folder, not to the empty text of a default record.
// Favourites, recent pictures and the darkening of single pictures are kept.
void LauncherOptions::ResetHighway() {
  highway_folder = highway_default_folder;
  ResetMembers(*this, &O::highway_picture, &O::highway_random_favourites,
               &O::highway_default_darkening);
  ResetToggleGroups(
      {ToggleGroup::kHighwayShape, ToggleGroup::kHighwayLook, ToggleGroup::kNoteEffects});
}

void LauncherOptions::ResetGameplay() {
  ResetToggleGroups({ToggleGroup::kGameplay});
}

void LauncherOptions::ResetStage() {
  ResetToggleGroups({ToggleGroup::kStage, ToggleGroup::kStageOther});
}

void LauncherOptions::ResetSound() {
  ResetToggleGroups({ToggleGroup::kSound});
}

void LauncherOptions::ResetTools() {
  ResetMembers(*this, &O::debug_hotkeys);
  ResetToggleGroups({ToggleGroup::kTools});
}

void LauncherOptions::ResetDisplay() {
  ResetMembers(*this, &O::monitor, &O::display_mode, &O::window_size, &O::aspect, &O::frame_rate,
               &O::vsync);
  ResetToggleGroups({ToggleGroup::kDisplay});
  // Must come last: `monitor` is back at 1, so the window sizes on offer have to be rebuilt for
  // that monitor and the window size checked against them.
  MonitorChanged();
}

void LauncherOptions::ResetGraphics() {
  ResetMembers(*this, &O::use_vulkan, &O::gpu_adapter, &O::frame_generation, &O::internal_height,
               &O::lower_scene_only, &O::render_scale, &O::antialiasing, &O::scaling,
               &O::upscaling_quality, &O::sharpness, &O::anisotropic_override, &O::ao,
               &O::texture_lod_bias, &O::upscaler_lod_bias);
  ResetToggleGroups({ToggleGroup::kGraphics});
  // Follows what the machine supports, where a default record would say true even without Vulkan.
  kestrane = vulkan_available;
}

void LauncherOptions::ResetEffects() {
  ResetToggleGroups({ToggleGroup::kEffects});
}

void LauncherOptions::ResetAudio() {
  ResetMembers(*this, &O::audio_output_device, &O::audio_channels, &O::audio_volume,
               &O::audio_mute_unfocused, &O::audio_wasapi_exclusive);
}

void LauncherOptions::ResetGame() {
  ResetMembers(*this, &O::launcher_language);
  // Taken from the system, since the record's own default is fixed to English.
  game_language = SystemLanguage();
  ResetToggleGroups({ToggleGroup::kGame});
}

void LauncherOptions::ResetOnline() {
  ResetMembers(*this, &O::online_play, &O::online_host_given, &O::online_port, &O::online_steam);
}

}  // namespace launcher
