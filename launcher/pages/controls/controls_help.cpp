/*
 * Puts together the help dialog for the device in view. ControlsHelp chooses by the kind of
 * device, with the microphone as the case that remains, and Help turns text ids into a dialog with
 * a recased kicker. For controllers the tips also depend on the part being played, so they match
 * the rows that the controller view offers.
 */
#include "launcher/pages/controls/controls_help.h"

#include <algorithm>

#include "common/strings.h"

#include "launcher/controls/controllers.h"
#include "launcher/pages/controls/controller_view.h"

namespace launcher {
namespace {

using enum Text;

InfoDialog Help(const Texts& texts, Text kicker, Text title, Text body,
                std::initializer_list<Text> tips) {
  InfoDialog help{RecaseTitle(texts[kicker]), texts[title], texts[body]};
  for (const Text tip : tips) help.bullets.emplace_back(texts[tip]);
  return help;
}

InfoDialog ControllerHelp(SDL_JoystickID id, const LauncherOptions& options, const Texts& texts) {
  // A guitar is recognised by its SDL type alone, before its stored part is looked at.
  if (SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_GUITAR) {
    return Help(texts, kDeviceGuitar, kGuitarTitle, kGuitarBody,
                {kWhammyTip, kTiltTip, kAssignmentsArePerDevice, kSticksStayTip});
  }
  const Instrument part = PartOfController(options, id);
  if (part == Instrument::kDrums) {
    InfoDialog help = Help(texts, kDeviceDrumKit, kDrumKitTitle, kDrumKitBody,
                           {kDrumKitLayoutHelp, kAssignmentsArePerDevice, kSticksStayTip});
    // Only a gamepad set to drums can change its instrument, so only there does this tip lead the
    // list.
    if (!IsInstrument(id)) help.bullets.insert(help.bullets.begin(), texts[kInstrumentTip]);
    return help;
  }
  if (part == Instrument::kVocals) {
    return Help(texts, kDeviceController, kSingerTitle, kSingerBody, {kInstrumentTip});
  }
  return Help(texts, kDeviceController, kControllerTitle, kControllerBody,
              {kInstrumentTip, kStrumSwitchTip, kWhammyTip, kTiltTip, kAssignmentsArePerDevice,
               kSticksStayTip});
}

InfoDialog KeyboardHelp(const LauncherOptions& options, const Texts& texts) {
  InfoDialog help = Help(texts, kDeviceKeyboard, kKeyboardTitle, kKeyboardBody, {kInstrumentTip});
  // Added before the general tips, so it stands right after the instrument tip.
  if (options.KeyboardPlaysDrums()) help.bullets.emplace_back(texts[kDrumKitLayoutHelp]);
  help.bullets.insert(help.bullets.end(),
                      {texts[kKeyboardPlayHelp], texts[GameText::kStrumOnFretHelp],
                       texts[kEscapeCancelsTip], texts[kClearKeyTip]});
  return help;
}

}  // namespace

std::string RecaseTitle(std::string_view title) {
  // Keeps the split within bounds for an empty title, which comes back empty.
  const size_t first = std::min<size_t>(1, title.size());
  const std::string_view rest = title.substr(first);
  // One lowercase letter from a to z after the first character is enough to leave the title alone.
  // "DRUM KIT" has none and becomes "Drum kit".
  if (std::ranges::any_of(rest, [](char c) { return c >= 'a' && c <= 'z'; })) {
    return std::string(title);
  }
  return std::string(title.substr(0, first)) + common::ToLower(rest);
}

InfoDialog ControlsHelp(ControlsDevice device, const LauncherOptions& options, const Texts& texts) {
  if (device.kind == ControlsDevice::Kind::kController) {
    return ControllerHelp(device.id, options, texts);
  }
  if (device.kind == ControlsDevice::Kind::kKeyboard) return KeyboardHelp(options, texts);
  return Help(texts, kMicrophone, kMicrophoneTitle, kMicrophoneBody,
              {kMicrophoneLevelTip, kMicrophoneChannelTip, kMicrophoneInUseTip});
}

}  // namespace launcher
