/*
 * Shows and changes the source, channel and gain of the microphone at index 0, and draws its
 * level. Each setting row shows the stored value, takes one StepperInput and writes through
 * Change, which marks the panel as changed only when the value differs. The rows depend on the
 * source: its device decides how many channels there are, a new source resets the channel, and
 * without a source the gain is disabled. MicrophoneStatus puts the same source setting into words
 * and a colour, and SourceRow uses it for a named device.
 */
#include "launcher/pages/controls/microphone_view.h"

#include <algorithm>

namespace launcher {
namespace {

constexpr float kRowHeight = 56;
constexpr int kDefaultGain = -12;
// The default has to be one of these, because Stepped starts from its place when the stored gain
// is not in the list.
constexpr std::array kMicrophoneGainSteps = {-24, -18, kDefaultGain, -6, 0, +6};

struct LevelMeterZone {
  float from_db;
  float to_db;
  ImU32 color;
  ImDrawFlags corners;
};

// Each zone starts where the one before it ends, and only the two outer ends are rounded, so
// together they look like one bar.
constexpr LevelMeterZone kLevelMeterZones[] = {
    {-60, -18, color::kGreen, ImDrawFlags_RoundCornersLeft},
    {-18, -6, color::kYellow, ImDrawFlags_RoundCornersNone},
    {-6, 0, color::kRed, ImDrawFlags_RoundCornersRight}};

int Wrapped(int index, int count) {
  // Adding `count` first keeps the remainder from going negative: of 6, index -1 gives 5 and index
  // 6 gives 0. That covers one step past either end; `count` must not be 0.
  return (index + count) % count;
}

// A value that is not in the list counts as `fallback`.
template <typename List, typename Value>
Value Stepped(const List& list, const Value& value, const Value& fallback, int step) {
  auto found = std::ranges::find(list, value);
  if (found == list.end()) found = std::ranges::find(list, fallback);
  // With the gain steps, a stored -10 counts as -12, so a step up gives -6. A step up from +6
  // wraps round to -24.
  return list[Wrapped(static_cast<int>(found - list.begin()) + step,
                      static_cast<int>(list.size()))];
}

StepperInput Stepper(Panel& panel, const char* name, Text label, std::string_view value,
                     bool enabled) {
  const ImGuiID id = ImGui::GetID(name);
  // A disabled row is drawn but can't be reached with up and down.
  if (enabled) panel.AddValueStop(id);
  return StepperRow(id, panel.NextRow(kRowHeight), panel.texts[label], value, enabled);
}

template <typename Value>
bool Change(Panel& panel, Value& option, const Value& value) {
  // `exchange` stores the new value and hands back the old one to compare. The flag is only ever
  // added to, so a change from an earlier row is kept.
  const bool differs = std::exchange(option, value) != value;
  panel.changed |= differs;
  return differs;
}

void SourceRow(Panel& panel) {
  // Empty for none, kDefaultMicrophone for the default one, or else the name of a device.
  std::string& setting = panel.options.usb_microphones[0];
  std::string value = panel.texts[Text::kMicrophoneNone];
  if (setting == kDefaultMicrophone) {
    value = panel.texts[Text::kMicrophoneDefault];
  } else if (!setting.empty()) {
    value = MicrophoneStatus(panel.options, panel.texts).text;
  }
  const StepperInput input = Stepper(panel, "mic_device", Text::kMicrophoneDevice, value, true);
  // Most frames end here, before the device names are asked for.
  if (!input.clear && input.step == 0) return;

  const std::string none;
  // None and the default come first and are on offer even when no device is found.
  std::vector<std::string> choices = {none, std::string(kDefaultMicrophone)};
  for (const std::string& name : RecordingDeviceNames()) {
    // A second device of the same name could neither be stored nor stepped past.
    if (std::ranges::count(choices, name) == 0) choices.push_back(name);
  }
  // A stored device that is gone from the list counts as none: a step up then gives the default, a
  // step down the last device.
  if (Change(panel, setting, input.clear ? none : Stepped(choices, setting, none, input.step))) {
    // The channel was chosen for the previous device; 0 stands for all channels.
    panel.options.usb_microphone_channels[0] = 0;
  }
}

void ChannelRow(Panel& panel) {
  const Texts& texts = panel.texts;
  int& channel = panel.options.usb_microphone_channels[0];
  const int count = RecordingChannelCount(FindRecordingDevice(panel.options.usb_microphones[0]));
  std::string value = count == 1 ? texts[Text::kMicrophoneMono] : "—";
  if (count > 1) {
    // A stored channel that the device doesn't have is shown as all channels, just like 0.
    const bool single = channel >= 1 && channel <= count;
    value = single ? texts.Format(Text::kChannelFormat, channel) : texts[Text::kAllChannels];
  }
  const StepperInput input =
      Stepper(panel, "mic_channel", Text::kMicrophoneChannel, value, count > 1);
  if (input.clear) {
    Change(panel, channel, 0);
  } else if (input.step != 0) {
    // The positions are 0 for all and then 1 to `count`, hence `count + 1`. With two channels, a
    // step up from 2 gives 0 and a step down from 0 gives 2. A stored 8 is first taken as 2.
    Change(panel, channel, Wrapped(std::min(channel, count) + input.step, count + 1));
  }
}

void GainRow(Panel& panel) {
  int& gain = panel.options.usb_microphone_gains[0];
  // The sign is written apart from the number, which is why the format below takes the absolute
  // value. Zero gets none.
  const char* sign = gain < 0 ? "−" : gain > 0 ? "+" : "";
  const StepperInput input = Stepper(panel, "mic_gain", Text::kMicrophoneGain,
                                     fmt::format("{}{} dB", sign, std::abs(gain)),
                                     !panel.options.usb_microphones[0].empty());
  if (input.clear) {
    Change(panel, gain, kDefaultGain);
  } else if (input.step != 0) {
    Change(panel, gain, Stepped(kMicrophoneGainSteps, gain, kDefaultGain, input.step));
  }
}

void LevelRow(Panel& panel) {
  constexpr float kMargin = 20;
  constexpr float kLargestShare = 0.45f;
  constexpr float kLargestWidth = 320;
  constexpr float kHalfHeight = 4;
  const ImRect row = panel.NextRow(kRowHeight);
  const float width = ImMin(row.GetWidth() * kLargestShare, Scaled(kLargestWidth));
  const float left = row.Max.x - Scaled(kMargin) - width;
  DrawRowSeparator(row);
  DrawRowText(row, row.Min.x + Scaled(kMargin), left, {Font::kMedium, 18}, color::kTextSecondary,
              panel.texts[Text::kMicrophoneLevel]);

  // Maps decibels to a point on the row's middle line; the zones get their height from Grown.
  const auto at = [&](float decibels) {
    return ImVec2(left + width * MeterFraction(decibels), row.GetCenter().y);
  };
  const float lit = at(LevelDecibels(panel.state.microphone.mic_level())).x;
  for (const LevelMeterZone& zone : kLevelMeterZones) {
    ImRect rect = Grown({at(zone.from_db), at(zone.to_db)}, 0, kHalfHeight);
    FillRect(rect, WithAlpha(zone.color, 0.25f), kHalfHeight, zone.corners);
    // The full zone is drawn faintly first and then brightly up to the level. A zone wholly above
    // the level ends up with a negative width and stays faint.
    rect.Max.x = ImMin(rect.Max.x, lit);
    if (rect.GetWidth() > 0) FillRect(rect, zone.color, kHalfHeight, zone.corners);
  }
}

}  // namespace

DeviceStatus MicrophoneStatus(const LauncherOptions& options, const Texts& texts) {
  const std::string& setting = options.usb_microphones[0];
  if (setting.empty() || !AudioAvailable()) return {texts[Text::kMicrophoneOff], color::kTextMuted};
  const std::string name =
      setting == kDefaultMicrophone ? texts[Text::kMicrophoneDefault] : setting;
  // FindRecordingDevice gives 0 when the device is not there. The name is still shown then, in
  // red, and the setting is kept.
  if (FindRecordingDevice(setting) != 0) return {name, color::kGreen};
  return {texts.Format(Text::kMicrophoneNotConnectedFormat, name), color::kRed};
}

void MicrophoneView(Panel& panel) {
  if (!AudioAvailable()) return;
  SourceRow(panel);
  ChannelRow(panel);
  GainRow(panel);
  LevelRow(panel);
  // Only a gap; the tip is drawn from its lower edge, and Skip then adds the height of the wrapped
  // text.
  const ImRect space = panel.NextRow(kControlsRowGap);
  panel.Skip(DrawWrappedText(kControlsHintStyle, space.GetBL(), space.GetWidth(),
                             /*line_spacing=*/1.4f, color::kTextMuted,
                             panel.texts[Text::kMicrophoneLevelTip]));
}

void ResetMicrophones(LauncherOptions& options) {
  options.usb_microphones.fill({});
  options.usb_microphone_channels.fill(0);
  // Not 0, which is a gain step of its own.
  options.usb_microphone_gains.fill(kDefaultGain);
}

}  // namespace launcher
