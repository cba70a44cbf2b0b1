// Settings: Audio. Where the game's sound plays, and how.

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>

#include <chrono>
#include <optional>

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

using Devices = std::vector<RowBuilder::Device>;

constexpr int kVolumeStep = 10;
constexpr std::chrono::seconds kDeviceListLifetime(2);

// The game finds its device by name.
Devices ListPlaybackDevices() {
  // SDL counts how often a subsystem is started, so it is started here only when it is not running
  // yet. A failed start gives an empty list.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && !SDL_InitSubSystem(SDL_INIT_AUDIO)) return {};
  Devices devices;
  int count = 0;
  // The count starts at zero and the pointer is null on failure, so a failed query skips the loop,
  // and SDL_free accepts the null.
  SDL_AudioDeviceID* ids = SDL_GetAudioPlaybackDevices(&count);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(ids[i]);
    // The name fills both members of the device, because it is also what identifies it. A device
    // without a name could not be found again and is left out.
    if (name != nullptr && *name != '\0') devices.push_back({name, name});
  }
  SDL_free(ids);
  return devices;
}

// The rows are built in every frame, which is too often to ask the system.
const Devices& RecentPlaybackDevices() {
  static Devices devices;
  static std::optional<std::chrono::steady_clock::time_point> listed_at;
  const auto now = std::chrono::steady_clock::now();
  // The first call lists at once, because listed_at is still empty. Later calls reuse the list
  // until two seconds have passed, and an empty list is kept just as long.
  if (!listed_at || now - *listed_at >= kDeviceListLifetime) {
    listed_at = now;
    devices = ListPlaybackDevices();
  }
  return devices;
}

void AddOutputDeviceRow(RowBuilder& b) {
  SettingsRow& row = b.Add("audio_output", Text::kOutputDevice, Text::kOutputDeviceHelp,
                           Text::kOutputDeviceDetail);
  b.MakeDeviceList(row, b.options.audio_output_device, Text::kOutputDeviceDefault,
                   RecentPlaybackDevices());
}

void AddChannelsRow(RowBuilder& b) {
  SettingsRow& row = b.PushSettingsRow({.id = "audio_channels",
                                        .label = b.texts[Text::kChannels],
                                        .detail = b.texts[Text::kChannelsDetail]});
  row.choices = {{b.texts[Text::kChannelsAutomatic], b.texts[Text::kChannelsAutomaticHelp]},
                 {b.texts[Text::kChannelsStereo], b.texts[Text::kChannelsStereoHelp]},
                 {b.texts[Text::kChannelsMono], b.texts[Text::kChannelsMonoHelp]}};
  row.BindIndex(b.options.audio_channels);
}

void AddVolumeRow(RowBuilder& b) {
  SettingsRow& row = b.Add("audio_volume", Text::kVolume, Text::kVolumeHelp, Text::kVolumeDetail);
  for (int volume = 0; volume <= kMaxAudioVolume; volume += kVolumeStep) {
    row.choices.push_back({fmt::format("{} %", volume)});
  }
  // Rounds a stored volume to the nearest choice: 47 gives (47 + 5) / 10 = 5, shown as "50 %", and
  // 44 gives 4. The option itself stays at 47 until another choice is made.
  row.index = (b.options.audio_volume + kVolumeStep / 2) / kVolumeStep;
  // The lambda holds a reference to the option, so the options must outlive the row. Choice 7
  // stores 70.
  row.on_change = [&volume = b.options.audio_volume](int choice) { volume = choice * kVolumeStep; };
}

}  // namespace

void AddAudioRows(RowBuilder& b) {
  AddOutputDeviceRow(b);
  AddChannelsRow(b);
  AddVolumeRow(b);
  b.MakeSwitch(b.Add("audio_mute_unfocused", Text::kMuteInBackground, Text::kMuteInBackgroundHelp,
                     Text::kMuteInBackgroundDetail),
               b.options.audio_mute_unfocused);
  b.MakeSwitch(b.Add("audio_exclusive", Text::kLowLatencyAudio, Text::kLowLatencyAudioHelp,
                     Text::kLowLatencyAudioDetail),
               b.options.audio_wasapi_exclusive);
}

}  // namespace launcher
