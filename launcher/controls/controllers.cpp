#include "launcher/controls/controllers.h"

#include <SDL3/SDL_init.h>
#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "launcher/base/log.h"

namespace launcher {
namespace {

struct GamepadCloser {
  void operator()(SDL_Gamepad* gamepad) const { SDL_CloseGamepad(gamepad); }
};

std::map<SDL_JoystickID, std::unique_ptr<SDL_Gamepad, GamepadCloser>> opened_gamepads;
SDL_JoystickID navigation_gamepad = 0;

std::vector<SDL_JoystickID> ListIds(SDL_JoystickID* (*list)(int* count)) {
  int count = 0;
  const std::unique_ptr<SDL_JoystickID, decltype(&SDL_free)> ids(list(&count), SDL_free);
  return {ids.get(), ids.get() + (ids ? count : 0)};
}

bool IsGameInputPad(SDL_JoystickID id) {
  constexpr int kDriverByte = 14;
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  return SDL_GetJoystickGUIDForID(id).data[kDriverByte] == 'g' &&
         type != SDL_JOYSTICK_TYPE_GUITAR && type != SDL_JOYSTICK_TYPE_DRUM_KIT;
}

std::vector<SDL_JoystickID> ListGameInputTwins(const std::vector<SDL_JoystickID>& ids) {
  const auto model = [](SDL_JoystickID id) {
    return std::pair(SDL_GetJoystickVendorForID(id), SDL_GetJoystickProductForID(id));
  };
  std::map<std::pair<Uint16, Uint16>, int> unmatched;
  for (const SDL_JoystickID id : ids) {
    if (!IsGameInputPad(id)) ++unmatched[model(id)];
  }
  std::vector<SDL_JoystickID> twins;
  for (const SDL_JoystickID id : ids) {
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

}  // namespace

void RefreshControllers() {
  const std::vector<SDL_JoystickID> connected = ListGamepadsWithoutTwins();
  std::erase_if(opened_gamepads, [&](const auto& entry) {
    return std::ranges::find(connected, entry.first) == connected.end();
  });
  for (const SDL_JoystickID id : connected) {
    if (opened_gamepads.contains(id)) continue;
    if (SDL_Gamepad* gamepad = SDL_OpenGamepad(id)) {
      opened_gamepads[id].reset(gamepad);
    } else {
      LogLine("a controller did not open: {}", SDL_GetError());
    }
  }
  if (opened_gamepads.contains(navigation_gamepad)) return;
  navigation_gamepad = 0;
  if (!connected.empty()) SetNavigationGamepad(connected.front());
}

void StopControllers() {
  navigation_gamepad = 0;
  opened_gamepads.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

void StartControllers() {
  if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) LogLine("no controllers: {}", SDL_GetError());
  RefreshControllers();
}

SDL_Gamepad* NavigationGamepad() {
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
  const std::vector<SDL_JoystickID> twins = ListGameInputTwins(ListIds(SDL_GetGamepads));
  return std::ranges::find(twins, id) != twins.end();
}

std::string ControllerGuidText(SDL_JoystickID id) {
  char text[33];
  SDL_GUIDToString(SDL_GetJoystickGUIDForID(id), text, sizeof text);
  return text;
}

std::string DescribeControllers() {
  std::string text;
  int number = 0;
  for (const SDL_JoystickID id : ListIds(SDL_GetJoysticks)) {
    text += fmt::format("{}{}. {}", text.empty() ? "" : ", ", ++number, DescribeJoystick(id));
  }
  return text.empty() ? "none" : text;
}

}  // namespace launcher
