/*
 * Keeps a table of named actions and starts them from key events. The key of a bind is stored by
 * name and exposed as a string flag under the bind's own name. ProcessKeyEvent reads these flags,
 * parses the key names and runs the first match, so a changed flag works from the next press.
 */
#include "qor/ui/key_binds.h"

#include <SDL3/SDL_keyboard.h>

#include <map>
#include <memory>
#include <string>

#include "standin/runtime/base/own_flags.h"

namespace qor::ui {
namespace {

QOR_DEFINE_BOOL(debug_hotkeys, false, "UI", "The developer's keys open their dialogs");

// Mouse buttons are numbered from just past SDL's scancodes, so one Key value can stand for either
// without overlap.
static_assert(kFirstMouseKey == SDL_SCANCODE_COUNT);

// The names that are not SDL's own.
constexpr std::pair<std::string_view, Key> kKeyNames[] = {
    {"Minus", SDL_SCANCODE_MINUS},
    {"Plus", SDL_SCANCODE_EQUALS},
    {"LBracket", SDL_SCANCODE_LEFTBRACKET},
    {"RBracket", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backtick", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"NumpadSlash", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadStar", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadMinus", SDL_SCANCODE_KP_MINUS},
    {"NumpadPlus", SDL_SCANCODE_KP_PLUS},
    {"LShift", SDL_SCANCODE_LSHIFT},
    {"RShift", SDL_SCANCODE_RSHIFT},
    {"LCtrl", SDL_SCANCODE_LCTRL},
    {"RCtrl", SDL_SCANCODE_RCTRL},
    {"LAlt", SDL_SCANCODE_LALT},
    {"RAlt", SDL_SCANCODE_RALT},
    {"LMB", kFirstMouseKey},
    {"RMB", kFirstMouseKey + 1},
    {"MMB", kFirstMouseKey + 2},
};

// The flag's setter and getter refer to this object, so it must not move; map nodes keep their
// address. Declared last, the flag is destroyed first, while key_name still exists.
struct Bind {
  std::string key_name;
  std::function<void()> action;
  bool debug_only = false;
  std::optional<standin::OwnFlag> flag;
};

// Never destroyed: an action's code may be gone by then.
std::map<std::string, Bind, std::less<>>& Binds() {
  static auto& binds = *new std::map<std::string, Bind, std::less<>>;
  return binds;
}

}  // namespace

Key ParseKeyName(std::string_view name) {
  for (const auto& [known, key] : kKeyNames) {
    if (known == name) return key;
  }
  constexpr std::string_view kNumpad = "Numpad";
  // SDL calls these keys "Keypad", so "Numpad5" is looked up as "Keypad 5". A name that SDL does
  // not know gives SDL_SCANCODE_UNKNOWN.
  const std::string sdl_name = name.starts_with(kNumpad)
                                   ? "Keypad " + std::string(name.substr(kNumpad.size()))
                                   : std::string(name);
  return SDL_GetScancodeFromName(sdl_name.c_str());
}

void RegisterBind(std::string_view name, std::string_view default_key, std::string_view description,
                  std::function<void()> action, bool debug_only) {
  // A second registration replaces the first, and the old flag goes before a new one of the same
  // name is made.
  UnregisterBind(name);
  Bind& bind = Binds()[std::string(name)];
  bind.key_name = default_key;
  bind.action = std::move(action);
  bind.debug_only = debug_only;
  // The registry's lock guards the key's name: it is read only through the flag.
  bind.flag.emplace(cvar::FlagEntry{
      .name = std::string(name),
      .type = cvar::FlagType::String,
      .category = "Keys",
      .description = std::string(description),
      .setter =
          [&bind](std::string_view text) {
            bind.key_name = text;
            return true;
          },
      .getter = [&bind] { return bind.key_name; },
      .default_text = std::string(default_key),
  });
}

void UnregisterBind(std::string_view name) {
  // An unknown name is ignored, which RegisterBind relies on.
  Binds().erase(std::string(name));
}

bool ProcessKeyEvent(const KeyEvent& event) {
  // Only the first press counts, not the release or the repeats of a held key.
  if (!event.down || event.repeat || event.key == kNoKey) return false;
  for (const auto& [name, bind] : Binds()) {
    if (bind.debug_only && !QOR_FLAG(debug_hotkeys)) continue;
    if (ParseKeyName(cvar::GetFlagByName(name)) != event.key) continue;
    const auto action = bind.action;  // It may remove its own bind.
    action();
    // The loop must end here: the action may have changed the map and made the iterator invalid.
    // If two binds share a key, the first in name order wins.
    return true;
  }
  return false;
}

}  // namespace qor::ui
