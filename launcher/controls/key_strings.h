// The text of a keyboard binding, which the game reads: alternatives between commas, each a key
// name after any modifiers, as in "Shift+Left,LMB". A name stands for a place on the keyboard and
// is that of the key which a US layout has there.
#pragma once

#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

using ModifierBits = uint8_t;
inline constexpr ModifierBits kShiftBit = 1;
inline constexpr ModifierBits kCtrlBit = 2;
inline constexpr ModifierBits kAltBit = 4;

struct ModifierKey {
  enum class Side { kLeft, kRight, kEither };

  std::string_view name;
  ModifierBits bit;
  Side side = Side::kEither;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
};

// Null when it is no modifier key.
const ModifierKey* FindModifierKey(std::string_view name);
const ModifierKey* FindModifierKey(SDL_Scancode scancode);

// Every key that can be bound, but for the modifier keys.
const std::map<SDL_Scancode, std::string>& KeyNameTable();

// Never empty: "" is one empty entry.
std::vector<std::string> SplitKeySlots(std::string_view keys);
// Leaves empty entries out.
std::string JoinKeySlots(const std::vector<std::string>& entries);
// `keys` with one entry replaced, or removed when `entry` is empty.
std::string SetKeySlot(std::string_view keys, size_t slot, std::string_view entry);

// Removes the first modifier from the front of an entry.
std::optional<ModifierBits> TakeModifier(std::string_view& entry);
// The entry's key name; `bits` gets the modifiers that stood before it.
std::string_view StripModifiers(std::string_view entry, ModifierBits* bits = nullptr);
// Such as "Shift+Alt+".
std::string ModifierPrefix(ModifierBits bits);

// The keys that open the game's developer tools.
bool IsDebugKey(std::string_view name);

}  // namespace launcher
