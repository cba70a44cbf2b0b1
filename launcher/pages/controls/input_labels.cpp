/*
 * Turns a pad's button code, or one entry of a key string, into the text or icon that stands for
 * it. Buttons are looked up from the particular to the general: the D-pad's arrows, a name of that
 * very model, then the family's name. A key entry is stripped of its modifiers first; what remains
 * is an arrow, a translated name, a modifier key, a numpad key or a key named by the keyboard
 * layout. A button without a name becomes a dash, and a key without one keeps the name it was
 * given.
 */
#include "launcher/pages/controls/input_labels.h"

#include <SDL3/SDL_keyboard.h>

#include <map>

#include "launcher/controls/pad_bindings.h"

namespace launcher {
namespace {

struct FamilyNames {
  const char* xbox;
  // Names left out fall back to the Xbox one: {"LS", "L3"} gives "LS" for Nintendo, and {"P1"}
  // serves all three families. This works because xbox is declared, and so initialised, first.
  const char* playstation = xbox;
  const char* nintendo = xbox;
};

// Keyed by int because the triggers have codes of their own beside SDL's buttons. The PlayStation
// names of the four face buttons are not used; kPlayStationFaces replaces them.
const std::map<int, FamilyNames> kButtonNames = {
    {SDL_GAMEPAD_BUTTON_SOUTH, {"A", "", "B"}},
    {SDL_GAMEPAD_BUTTON_EAST, {"B", "", "A"}},
    {SDL_GAMEPAD_BUTTON_WEST, {"X", "", "Y"}},
    {SDL_GAMEPAD_BUTTON_NORTH, {"Y", "", "X"}},
    {SDL_GAMEPAD_BUTTON_BACK, {"Back", "Select", "−"}},
    {SDL_GAMEPAD_BUTTON_GUIDE, {"Xbox", "PS", "Home"}},
    {SDL_GAMEPAD_BUTTON_START, {"Start", "Start", "+"}},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, {"LS", "L3"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, {"RS", "R3"}},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, {"LB", "L1", "L"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, {"RB", "R1", "R"}},
    {SDL_GAMEPAD_BUTTON_MISC1, {"Share", "Mic", "Capture"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, {"P1"}},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE1, {"P3"}},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2, {"P2"}},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE2, {"P4"}},
    {SDL_GAMEPAD_BUTTON_TOUCHPAD, {"Touchpad"}},
    {SDL_GAMEPAD_BUTTON_MISC2, {"M2"}},
    {SDL_GAMEPAD_BUTTON_MISC3, {"M3"}},
    {SDL_GAMEPAD_BUTTON_MISC4, {"M4"}},
    {SDL_GAMEPAD_BUTTON_MISC5, {"M5"}},
    {SDL_GAMEPAD_BUTTON_MISC6, {"M6"}},
    {kLeftTriggerCode, {"LT", "L2", "ZL"}},
    {kRightTriggerCode, {"RT", "R2", "ZR"}},
};

// Where a model differs from its family.
const std::map<std::pair<SDL_GamepadType, int>, const char*> kModelNames = {
    {{SDL_GAMEPAD_TYPE_XBOXONE, SDL_GAMEPAD_BUTTON_BACK}, "View"},
    {{SDL_GAMEPAD_TYPE_XBOXONE, SDL_GAMEPAD_BUTTON_START}, "Menu"},
    {{SDL_GAMEPAD_TYPE_PS4, SDL_GAMEPAD_BUTTON_BACK}, "Share"},
    {{SDL_GAMEPAD_TYPE_PS4, SDL_GAMEPAD_BUTTON_START}, "Options"},
    {{SDL_GAMEPAD_TYPE_PS5, SDL_GAMEPAD_BUTTON_BACK}, "Create"},
    {{SDL_GAMEPAD_TYPE_PS5, SDL_GAMEPAD_BUTTON_START}, "Options"},
};

// South, east, west and north.
constexpr ImU32 kXboxFaceColors[] = {color::kGreen, color::kRed, color::kBlue, color::kYellow};
// Like the Xbox colors, indexed by the button code itself, so the order must stay that of SDL:
// south 0, east 1, west 2, north 3.
const ControlLabel kPlayStationFaces[] = {{"", IconId::kPadCross, OpaqueRgb(0x7CB2E8)},
                                          {"", IconId::kPadCircle, color::kRed},
                                          {"", IconId::kPadSquare, OpaqueRgb(0xE6A4D7)},
                                          {"", IconId::kPadTriangle, color::kGreen}};
// In SDL's order, counted from D-pad up: left is two past up and so takes the third icon.
constexpr IconId kDpadIcons[] = {IconId::kArrowUp, IconId::kArrowDown, IconId::kArrowLeft,
                                 IconId::kArrowRight};

template <typename Value>
using ByName = std::map<std::string_view, Value>;

// Matched whole and by case. Escape and Tab have no entry, because KeyText gives them
// untranslated.
const ByName<Text> kSpecialKeyTexts = {{"Space", Text::kKeySpace},
                                       {"Return", Text::kKeyEnter},
                                       {"Backspace", Text::kKeyBackspace},
                                       {"Delete", Text::kKeyDelete},
                                       {"Insert", Text::kKeyInsert},
                                       {"Home", Text::kKeyHome},
                                       {"End", Text::kKeyEnd},
                                       {"PageUp", Text::kKeyPageUp},
                                       {"PageDown", Text::kKeyPageDown},
                                       {"CapsLock", Text::kKeyCapsLock},
                                       {"NumLock", Text::kKeyNumLock},
                                       {"ScrollLock", Text::kKeyScrollLock},
                                       {"PrintScreen", Text::kKeyPrintScreen},
                                       {"Pause", Text::kKeyPause},
                                       {"LMB", Text::kMouseLeftClick},
                                       {"RMB", Text::kMouseRightClick},
                                       {"MMB", Text::kMouseMiddleClick}};
const ByName<IconId> kArrowKeys = {{"Up", IconId::kArrowUp},
                                   {"Down", IconId::kArrowDown},
                                   {"Left", IconId::kArrowLeft},
                                   {"Right", IconId::kArrowRight}};
const ByName<std::string_view> kNumpadSigns = {
    {"Minus", "-"}, {"Slash", "/"}, {"Plus", "+"}, {"Star", "*"}};

std::string ModifierKeyText(const ModifierKey& key, const Texts& texts) {
  const char* word = ModifierWord(key.bit, texts);
  // A modifier that may be on either side is just its word; one bound to a side has the word put
  // into the left or right format.
  if (key.side == ModifierKey::Side::kEither) return word;
  const bool left = key.side == ModifierKey::Side::kLeft;
  return texts.Format(left ? Text::kKeyLeftFormat : Text::kKeyRightFormat, word);
}

// Takes what follows "Numpad" in the name: from "NumpadPlus" it gets "Plus" and shows "+" after
// the translated word for the numpad. Digits pass through as they are.
std::string NumpadKeyText(std::string_view key, const Texts& texts) {
  if (kNumpadSigns.contains(key)) key = kNumpadSigns.at(key);
  if (key == "Enter") key = texts[Text::kKeyEnter];
  return fmt::format("{} {}", texts[Text::kKeyNumpad], key);
}

std::string_view LayoutKeyText(std::string_view name) {
  for (const auto& [scancode, table_name] : KeyNameTable()) {
    if (table_name != name) continue;
    // Asks the current layout what is at that position: with a French layout, the key at scancode
    // Q is shown as A.
    const char* text = SDL_GetKeyName(SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false));
    if (text && *text) return text;
  }
  // Reached when the table lacks the name or the layout has no text for the key.
  return name;
}

std::string KeyText(std::string_view name, const Texts& texts) {
  constexpr std::string_view kNumpad = "Numpad";
  if (kSpecialKeyTexts.contains(name)) return texts[kSpecialKeyTexts.at(name)];
  if (const ModifierKey* key = FindModifierKey(name)) return ModifierKeyText(*key, texts);
  if (name == "Escape") return "Esc";
  if (name.starts_with(kNumpad)) return NumpadKeyText(name.substr(kNumpad.size()), texts);
  // A lone "F" is a letter and goes by the layout, while "F5" and "F12" keep their names.
  const bool function_key = name.size() > 1 && name[0] == 'F' && SDL_isdigit(name[1]);
  // Copied into a string at once, as the view may point to text that belongs to SDL or to the
  // caller.
  return std::string(function_key || name == "Tab" ? name : LayoutKeyText(name));
}

}  // namespace

ControlLabel MakeControlLabel(int code, SDL_GamepadType type) {
  // Must come before the name lookup: the D-pad has no entry in kButtonNames and would end up as a
  // dash.
  if (code >= SDL_GAMEPAD_BUTTON_DPAD_UP && code <= SDL_GAMEPAD_BUTTON_DPAD_RIGHT) {
    return {.icon = kDpadIcons[code - SDL_GAMEPAD_BUTTON_DPAD_UP]};
  }
  // The model goes first: Back is "Share" on a PS4 and "Create" on a PS5, while a PS3 falls
  // through to its family's "Select".
  if (kModelNames.contains({type, code})) return {kModelNames.at({type, code})};
  if (!kButtonNames.contains(code)) return {.text = "—", .color = color::kTextMuted};

  const FamilyNames& names = kButtonNames.at(code);
  // Face buttons are SDL's codes 0 to 3, so a true value also means that code can index the face
  // tables. The trigger codes must lie above them.
  const bool face = code <= SDL_GAMEPAD_BUTTON_NORTH;
  // Relies on SDL listing the types of one family side by side, here and in the Nintendo test
  // below.
  if (type >= SDL_GAMEPAD_TYPE_PS3 && type <= SDL_GAMEPAD_TYPE_PS5) {
    return face ? kPlayStationFaces[code] : ControlLabel{names.playstation};
  }
  if (type >= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO &&
      type <= SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR) {
    return {names.nintendo};
  }
  // Pads of other or unknown types get the Xbox names as well.
  return {.text = names.xbox, .color = face ? kXboxFaceColors[code] : color::kText};
}

ControlLabel KeyDisplayText(std::string_view entry, const Texts& texts) {
  ControlLabel label;
  // Each modifier found is taken off the front of entry, which ends the loop. Ctrl with A becomes
  // "Ctrl + A" in English; Ctrl with an arrow becomes "Ctrl + " and an icon.
  while (const auto bit = TakeModifier(entry)) {
    label.text.append(ModifierWord(*bit, texts)).append(" + ");
  }
  if (kArrowKeys.contains(entry)) {
    label.icon = kArrowKeys.at(entry);
  } else {
    label.text += KeyText(entry, texts);
  }
  return label;
}

const char* ModifierWord(ModifierBits bit, const Texts& texts) {
  if (bit == kShiftBit) return texts[Text::kKeyShift];
  // Whatever is neither Shift nor Ctrl reads as Alt, so bit must be a single modifier.
  return texts[bit == kCtrlBit ? Text::kKeyCtrl : Text::kKeyAlt];
}

}  // namespace launcher
