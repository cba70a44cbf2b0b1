/*
 * Translates between the text of key bindings, SDL's scancodes and modifier bits. Two constant
 * tables hold the names: one for modifier keys, searched directly, and one for the other keys,
 * from which KeyNameTable builds its map on the first call. The slot functions take a binding
 * apart at its commas and put it together again. Within one entry, StripModifiers calls
 * TakeModifier until no modifier is left in front, and ModifierPrefix turns bits back into text.
 */
#include "launcher/controls/key_strings.h"

#include <algorithm>

#include "common/strings.h"

namespace launcher {
namespace {

using enum ModifierKey::Side;

// "Ctrl" and "Control" are read alike, but ModifierPrefix writes "Ctrl".
constexpr ModifierKey kModifierKeys[] = {
    {"LShift", kShiftBit, kLeft, SDL_SCANCODE_LSHIFT},
    {"RShift", kShiftBit, kRight, SDL_SCANCODE_RSHIFT},
    {"Shift", kShiftBit},
    {"LCtrl", kCtrlBit, kLeft, SDL_SCANCODE_LCTRL},
    {"RCtrl", kCtrlBit, kRight, SDL_SCANCODE_RCTRL},
    {"Ctrl", kCtrlBit},
    {"Control", kCtrlBit},
    {"LAlt", kAltBit, kLeft, SDL_SCANCODE_LALT},
    {"RAlt", kAltBit, kRight, SDL_SCANCODE_RALT},
    {"Alt", kAltBit},
};

// Keys with consecutive scancodes.
struct KeyRun {
  SDL_Scancode first;
  std::string_view names;
};

// Names must stand in SDL's scancode order, as the position gives the code: "F3" is
// SDL_SCANCODE_F1 plus 2. A new run starts where a scancode is left out, such as Escape between
// Return and Backspace.
constexpr KeyRun kKeyRuns[] = {
    {SDL_SCANCODE_A, "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"},
    {SDL_SCANCODE_1, "1 2 3 4 5 6 7 8 9 0 Return"},
    {SDL_SCANCODE_BACKSPACE, "Backspace Tab Space Minus Plus LBracket RBracket Backslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon Quote Backtick Comma Period Slash CapsLock"},
    {SDL_SCANCODE_F1, "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12"},
    {SDL_SCANCODE_PRINTSCREEN,
     "PrintScreen ScrollLock Pause Insert Home PageUp Delete End PageDown"},
    {SDL_SCANCODE_RIGHT, "Right Left Down Up NumLock"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadSlash NumpadStar NumpadMinus NumpadPlus NumpadEnter"},
    {SDL_SCANCODE_KP_1, "Numpad1 Numpad2 Numpad3 Numpad4 Numpad5 Numpad6 Numpad7 Numpad8 Numpad9"},
    {SDL_SCANCODE_KP_0, "Numpad0"},
    {SDL_SCANCODE_F13, "F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24"},
};

std::map<SDL_Scancode, std::string> KeyNames() {
  std::map<SDL_Scancode, std::string> names;
  for (const KeyRun& run : kKeyRuns) {
    int scancode = run.first;
    for (const std::string_view name : common::Split(run.names, ' ')) {
      names.emplace(static_cast<SDL_Scancode>(scancode++), name);
    }
  }
  return names;
}

}  // namespace

const ModifierKey* FindModifierKey(std::string_view name) {
  const auto* key = std::ranges::find(kModifierKeys, name, &ModifierKey::name);
  return key != std::end(kModifierKeys) ? key : nullptr;
}

const ModifierKey* FindModifierKey(SDL_Scancode scancode) {
  const auto* key = std::ranges::find(kModifierKeys, scancode, &ModifierKey::scancode);
  // The entries for either side have SDL_SCANCODE_UNKNOWN, so searching for that code finds
  // "Shift". The check of the side turns this into null.
  return key != std::end(kModifierKeys) && key->side != kEither ? key : nullptr;
}

const std::map<SDL_Scancode, std::string>& KeyNameTable() {
  static const auto table = KeyNames();
  return table;
}

std::vector<std::string> SplitKeySlots(std::string_view keys) {
  std::vector<std::string> entries;
  for (const std::string_view entry : common::Split(keys, ',')) {
    entries.emplace_back(common::Trim(entry, " "));
  }
  return entries;
}

std::string JoinKeySlots(const std::vector<std::string>& entries) {
  std::string keys;
  for (const std::string& entry : entries) {
    if (!entry.empty()) keys += (keys.empty() ? "" : ",") + entry;
  }
  return keys;
}

std::string SetKeySlot(std::string_view keys, size_t slot, std::string_view entry) {
  std::vector<std::string> entries = SplitKeySlots(keys);
  // A slot past the end does not leave a gap, because joining drops the empty entries: setting
  // slot 3 of "A,B" to "C" gives "A,B,C", with "C" in slot 2.
  if (entries.size() <= slot) entries.resize(slot + 1);
  entries[slot] = entry;
  return JoinKeySlots(entries);
}

std::optional<ModifierBits> TakeModifier(std::string_view& entry) {
  const size_t plus = entry.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  const ModifierKey* key = FindModifierKey(entry.substr(0, plus));
  // Names of one side are refused and the entry is left as it was, so "LShift+A" keeps its prefix.
  if (!key || key->side != kEither) return std::nullopt;
  entry.remove_prefix(plus + 1);
  return key->bit;
}

std::string_view StripModifiers(std::string_view entry, ModifierBits* bits) {
  // "Shift+Ctrl+Left" gives the bits 1 and 2, together 3, and leaves "Left". The first part that
  // is no modifier ends the loop.
  ModifierBits found = 0;
  while (const auto bit = TakeModifier(entry)) found |= *bit;
  if (bits) *bits = found;
  return entry;
}

// The fixed order gives equal bits equal text, whichever order they were read in.
std::string ModifierPrefix(ModifierBits bits) {
  std::string prefix;
  if (bits & kShiftBit) prefix += "Shift+";
  if (bits & kCtrlBit) prefix += "Ctrl+";
  if (bits & kAltBit) prefix += "Alt+";
  return prefix;
}

bool IsDebugKey(std::string_view name) {
  return name == "Backtick" || name == "F3" || name == "F4";
}

}  // namespace launcher
