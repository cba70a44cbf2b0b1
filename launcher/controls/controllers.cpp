/*
 * Keeps the connected gamepads open, gives each device a key for its settings and picks the one
 * that drives navigation. StartControllers brings up GameInput and SDL and ends in
 * RefreshControllers, which closes what has gone, opens what is new and replaces a lost navigation
 * gamepad. A pad that SDL lists twice, once through GameInput, is first cut to one entry. The open
 * handles, the cached keys and the navigation ID are shared by these functions, and
 * CloseControllers clears them together.
 */
#include "launcher/controls/controllers.h"

#include <SDL3/SDL_init.h>
#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "common/strings.h"
#include "launcher/base/log.h"
#include "launcher/controls/game_input.h"
#include "platform/known_folders.h"
#include "platform/library.h"

namespace launcher {
namespace {

// Lets unique_ptr close a gamepad, so that erasing a map entry is enough.
struct GamepadCloser {
  void operator()(SDL_Gamepad* gamepad) const { SDL_CloseGamepad(gamepad); }
};

std::map<SDL_JoystickID, std::unique_ptr<SDL_Gamepad, GamepadCloser>> opened_gamepads;
// Either 0 or a key of opened_gamepads, as NavigationGamepad relies on.
SDL_JoystickID navigation_gamepad = 0;
std::map<SDL_JoystickID, std::string> device_keys;

std::vector<SDL_JoystickID> ListIds(SDL_JoystickID* (*list)(int* count)) {
  int count = 0;
  const std::unique_ptr<SDL_JoystickID, decltype(&SDL_free)> ids(list(&count), SDL_free);
  return {ids.get(), ids.get() + (ids ? count : 0)};
}

bool IsGameInputPad(SDL_JoystickID id) {
  return IsGameInputJoystick(id) && !IsInstrument(id);
}

std::vector<SDL_JoystickID> ListGameInputTwins(const std::vector<SDL_JoystickID>& ids) {
  const auto model = [](SDL_JoystickID id) {
    return std::pair(SDL_GetJoystickVendorForID(id), SDL_GetJoystickProductForID(id));
  };
  std::map<std::pair<Uint16, Uint16>, int> unmatched;
  for (const SDL_JoystickID id : ids) {
    // Counts, for each model, the entries that are not GameInput pads; each can account for one
    // twin.
    if (!IsGameInputPad(id)) ++unmatched[model(id)];
  }
  std::vector<SDL_JoystickID> twins;
  for (const SDL_JoystickID id : ids) {
    // With two GameInput pads and one other entry of a model, the first pad is left out and the
    // second kept, as nothing else stands for it.
    if (IsGameInputPad(id) && unmatched[model(id)]-- > 0) twins.push_back(id);
  }
  return twins;
}

const char* KindName(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_GAMEPAD:
      return "gamepad";
    case SDL_JOYSTICK_TYPE_GUITAR:
      return "guitar";
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
      return "drum kit";
    default:
      return "other";
  }
}

std::string DescribeJoystick(SDL_JoystickID id) {
  const char* name = SDL_GetJoystickNameForID(id);
  const char* mapping = SDL_IsGamepad(id) ? SDL_GetGamepadStringForType(SDL_GetGamepadTypeForID(id))
                                          : "no gamepad mapping";
  return fmt::format("{} ({}, {}, {:04X}:{:04X}, {}{})", name ? name : "?", mapping ? mapping : "?",
                     KindName(SDL_GetJoystickTypeForID(id)), SDL_GetJoystickVendorForID(id),
                     SDL_GetJoystickProductForID(id), ControllerGuidText(id),
                     IsGameInputTwin(id) ? ", GameInput's twin: left out" : "");
}

// SDL's mapping of this guitar has the yellow and the blue fret the wrong way round.
void FixPs3GuitarMapping(SDL_JoystickID id) {
  constexpr std::string_view kBuiltInMapping =
      ",PS3 Corvandel guitar,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,"
      "guide:b12,leftshoulder:b4,leftstick:b10,leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,"
      "rightx:a2,righty:a3,start:b9,x:b3,y:b0,";
  constexpr size_t kButtonDigit = 4;
  std::string mapping = ControllerGuidText(id).append(kBuiltInMapping);
  const std::unique_ptr<char, decltype(&SDL_free)> current(SDL_GetGamepadMappingForID(id),
                                                           SDL_free);
  if (current) {
    mapping = current.get();
    const size_t x = mapping.find(",x:b2,");
    const size_t y = mapping.find(",y:b3,");
    if (x == std::string::npos || y == std::string::npos) return;
    std::swap(mapping[x + kButtonDigit], mapping[y + kButtonDigit]);
  }
  if (SDL_SetGamepadMapping(id, mapping.c_str())) {
    LogLine("a PS3 Corvandel guitar: yellow and blue put right");
  } else {
    LogLine("a PS3 Corvandel guitar's mapping failed: {}", SDL_GetError());
  }
}

// A device says what it likes, and the key goes into lists in the options file.
bool IsUsableSerial(std::string_view serial) {
  constexpr std::string_view kReserved = "\"\\,;=\x7f";
  // Taken as unsigned, or the bytes of a UTF-8 serial could count as below a space and be refused.
  const auto unsafe = [&](unsigned char c) {
    return c < ' ' || kReserved.find(c) != kReserved.npos;
  };
  return !serial.empty() && std::ranges::none_of(serial, unsafe);
}

std::string ReadDeviceKey(SDL_JoystickID id) {
  // SDL counts the opens of a device, so closing this one leaves a handle in opened_gamepads
  // valid.
  const std::unique_ptr<SDL_Gamepad, GamepadCloser> gamepad(SDL_OpenGamepad(id));
  const char* text = gamepad ? SDL_GetGamepadSerial(gamepad.get()) : nullptr;
  // The lists' readers trim their keys.
  const std::string_view serial = common::Trim(text ? text : "", " ");
  // The GUID describes the model rather than the unit, so two alike without serials can share a
  // key and its settings.
  return IsUsableSerial(serial) ? std::string(serial) : ControllerGuidText(id);
}

}  // namespace

void RefreshControllers() {
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    // Done before the gamepads are listed, since a joystick that SDL has no mapping for is not
    // among them.
    if (IsPs3Guitar(id)) FixPs3GuitarMapping(id);
  }
  const std::vector<SDL_JoystickID> connected = ListGamepadsWithoutTwins();
  std::erase_if(opened_gamepads, [&](const auto& entry) {
    return std::ranges::find(connected, entry.first) == connected.end();
  });
  for (const SDL_JoystickID id : connected) {
    if (opened_gamepads.contains(id)) continue;
    if (SDL_Gamepad* gamepad = SDL_OpenGamepad(id)) {
      opened_gamepads[id].reset(gamepad);
    } else {
      // Not entered in the map, so the next refresh tries it again.
      LogLine("a controller did not open: {}", SDL_GetError());
    }
  }
  TheGameInput().KeepTiltDevices(connected);
  if (opened_gamepads.contains(navigation_gamepad)) return;
  navigation_gamepad = 0;
  // Has no effect if that gamepad failed to open, and the ID then stays 0.
  if (!connected.empty()) SetNavigationGamepad(connected.front());
}

void CloseControllers() {
  TheGameInput().KeepTiltDevices({});
  device_keys.clear();
  navigation_gamepad = 0;
  // Before SDL's subsystem quits, while the handles can still be closed.
  opened_gamepads.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void StartControllers() {
  GameInput& game_input = TheGameInput();
  if (!game_input.probed()) {
    game_input.ProbeGameInput(platform::ExecutableFolder(), platform::PackageInstallerProgram());
  }
  game_input.SetGameInputRawReports();
  platform::KeepXInputLoaded();
  if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) LogLine("no controllers: {}", SDL_GetError());
  RefreshControllers();
}

void RestartControllersAfterInstaller() {
  if (!TheGameInput().PollGameInputInstaller()) return;
  // GameInput is reloaded with the gamepads closed. Handles got from NavigationGamepad before this
  // are invalid afterwards.
  CloseControllers();
  TheGameInput().ReloadGameInput();
  StartControllers();
  LogLine("controllers after GameInput's installer: {}", DescribeControllers());
}

SDL_Gamepad* NavigationGamepad() {
  // at() throws if the ID has no open gamepad, so whoever erases entries must also reset the ID,
  // as RefreshControllers does.
  return navigation_gamepad != 0 ? opened_gamepads.at(navigation_gamepad).get() : nullptr;
}

bool IsNavigationGamepad(SDL_JoystickID id) {
  return id == navigation_gamepad;
}

void SetNavigationGamepad(SDL_JoystickID id) {
  if (opened_gamepads.contains(id)) navigation_gamepad = id;
}

std::vector<SDL_JoystickID> ListGamepadsWithoutTwins() {
  std::vector<SDL_JoystickID> ids = ListIds(SDL_GetGamepads);
  for (const SDL_JoystickID twin : ListGameInputTwins(ids)) std::erase(ids, twin);
  return ids;
}

bool IsGameInputTwin(SDL_JoystickID id) {
  // Worked out afresh, because which entry is the twin depends on the others connected now.
  const std::vector<SDL_JoystickID> twins = ListGameInputTwins(ListIds(SDL_GetGamepads));
  return std::ranges::find(twins, id) != twins.end();
}

std::string ControllerGuidText(SDL_JoystickID id) {
  // Room for 32 hex digits and the terminating null.
  char text[33];
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, sizeof text);
  return text;
}

PadIdentity IdentifyPad(SDL_JoystickID id) {
  std::string& key = device_keys[id];
  // Empty means not read yet. The device is opened for its serial once, and the key is then kept
  // until CloseControllers.
  if (key.empty()) key = ReadDeviceKey(id);
  const char* type_name = SDL_GetGamepadStringForType(SDL_GetGamepadTypeForID(id));
  return {type_name ? type_name : "standard", key};
}

bool IsInstrument(SDL_JoystickID id) {
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  return type == SDL_JOYSTICK_TYPE_GUITAR || type == SDL_JOYSTICK_TYPE_DRUM_KIT;
}

bool IsPs3Guitar(SDL_JoystickID id) {
  constexpr Uint16 kVendor = 0x12BA;
  constexpr Uint16 kProduct = 0x0100;
  return SDL_GetJoystickVendorForID(id) == kVendor && SDL_GetJoystickProductForID(id) == kProduct;
}

std::string DescribeControllers() {
  std::string text;
  int number = 0;
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    // Numbers run from 1 over joysticks of every kind, twins and those without a gamepad mapping
    // included.
    text += fmt::format("{}{}. {}", text.empty() ? "" : ", ", ++number, DescribeJoystick(id));
  }
  return text.empty() ? "none" : text;
}

}  // namespace launcher
