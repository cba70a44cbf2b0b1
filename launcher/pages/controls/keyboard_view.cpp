/*
 * Lays out the rows for playing with keyboard and mouse, and words the notices about keys that
 * have a second meaning. Which controls get a named pad depends on the part the keyboard plays:
 * KeyRows lists those first and puts the remaining controls under a heading of their own. The
 * bindings are strings in ActiveKeybinds(), indexed by control, each holding the entries of
 * several slots. A key row writes only a clearing there; a press on a chip goes to the panel's
 * capture instead. The notice functions read the same strings and change nothing.
 */
#include "launcher/pages/controls/keyboard_view.h"

#include <algorithm>
#include <cmath>

#include "launcher/controls/pad_labels.h"
#include "launcher/pages/controls/input_labels.h"
#include "launcher/pages/controls/instrument_rows.h"

namespace launcher {
namespace {

// No more than two: BindingRow has ids for just two chips.
constexpr size_t kShownSlots = 2;

// The lane count matters for drums alone; the guitar labels take only the language.
const PadLabels& KeyboardLabels(const LauncherOptions& options, const Texts& texts) {
  return options.KeyboardPlaysDrums()
             ? DrumPadLabels(texts.language(), options.KeyboardIsFourLaneKit())
             : GuitarPadLabels(texts.language());
}

// A control without a pad is named by its number, counted from kControlMoveForward: control 0 gets
// that text, control 2 the one two places after it. So the texts must stand in the same order as
// KeyboardControl.
std::string_view ControlName(KeyboardControl control, const PadLabels& labels, const Texts& texts) {
  if (const PadLabel* item = FindPadLabel(labels, control)) return item->label;
  return texts[static_cast<Text>(static_cast<int>(Text::kControlMoveForward) +
                                 static_cast<int>(control))];
}

void GroupTitle(Panel& panel, std::string_view title) {
  constexpr TextStyle kStyle{Font::kSemiBold, 14};
  constexpr float kSpaceBelow = 6;
  const ImRect space = panel.NextRow(kControlsRowGap);
  DrawText(kStyle, space.GetBL() + Scaled(kControlsRowGap, 0), color::kTextTertiary, title);
  // The title was drawn below the space that NextRow handed out. Without this skip the next row
  // would start on top of it.
  panel.Skip(TextLineHeight(kStyle) + Scaled(kSpaceBelow));
}

void KeyRow(Panel& panel, KeyboardControl control, const RowLook& look) {
  // A reference into the options, so that assigning to it below changes the stored binding.
  std::string& keys = panel.options.ActiveKeybinds()[static_cast<size_t>(control)];
  std::vector<std::string> entries = SplitKeySlots(keys);
  // Fills up with empty entries, so that an unbound slot still gets a chip that can be pressed.
  // Entries past the second are dropped from this copy only.
  entries.resize(kShownSlots);
  std::array<Panel::Binding, kShownSlots> bindings;
  for (size_t slot = 0; slot < kShownSlots; ++slot) {
    bindings[slot].target = KeySlot{control, slot};
    if (!entries[slot].empty()) bindings[slot].label = KeyDisplayText(entries[slot], panel.texts);
  }
  // A slot comes back only when it is to be cleared, and BindingRow has then already marked the
  // options as changed.
  if (const auto slot = panel.BindingRow(look, bindings)) keys = SetKeySlot(keys, *slot, "");
}

void KeyRows(Panel& panel) {
  const PadLabels& labels = KeyboardLabels(panel.options, panel.texts);
  for (const PadLabelGroup& group : labels) {
    GroupTitle(panel, group.title);
    for (const PadLabel& item : group.items) {
      // An item with a glyph gets no dot; the others get one in their fill colour.
      KeyRow(panel, item.control,
             {item.label, item.glyph.empty() ? OpaqueRgb(item.fill) : color::kNone});
    }
  }
  GroupTitle(panel, panel.texts[Text::kOtherControls]);
  for (size_t i = 0; i < kKeyboardControlCount; ++i) {
    const auto control = static_cast<KeyboardControl>(i);
    // Already listed above with its pad. Which controls are left differs between drums and guitar.
    if (FindPadLabel(labels, control)) continue;
    KeyRow(panel, control, {ControlName(control, labels, panel.texts)});
  }
}

// -1, 0 or +1.
int SensitivityStep(ImGuiID id, const ImRect& box, bool pressed) {
  const ImGuiDir move = PendingNavigationMove();
  if (ImGui::GetFocusID() == id && (move == ImGuiDir_Left || move == ImGuiDir_Right)) {
    // Left and right change the value here; without the cancel they would move the focus as well.
    ImGui::NavMoveRequestCancel();
    return move == ImGuiDir_Left ? -1 : +1;
  }
  if (!pressed) return 0;
  // A click left of the middle steps down. On a box from 100 to 260 a click at 150 gives -1 and
  // one at 180 gives +1. A press by key or controller has no position and steps up.
  return !ActivatedWithoutMouse() && ImGui::GetMousePos().x < box.GetCenter().x ? -1 : +1;
}

void SensitivityRow(Panel& panel) {
  constexpr const char* kId = "##sensitivity";
  constexpr float kStepsPerUnit = 10;
  constexpr float kLeast = 0.1f;
  constexpr float kMost = 5;
  constexpr float kArrowSize = 16;
  constexpr float kArrowStroke = 2.2f;
  float& value = panel.options.mnk_sensitivity;
  const bool enabled = panel.options.mnk_mouse;
  const ImGuiID id = ImGui::GetID(kId);
  const ImRect row = panel.NextRow();
  const ImRect box = RowValueBox(row, /*width=*/160);

  ControlsRowBase(row, box.Min.x,
                  {.label = panel.texts[Text::kMouseSensitivity], .focused = IsNavCursorOn(id)});
  const ItemState item = BindingChip(
      kId, box,
      {{fmt::format("{:.1f}×", value)}, enabled ? ChipLook::kNormal : ChipLook::kDisabled});
  const ImU32 arrows = enabled ? color::kTextSecondary : color::kTextMuted;
  const ImVec2 to_arrow(box.GetWidth() / 2 - Scaled(kArrowSize), 0);
  DrawCenteredIcon(IconId::kChevronLeft, box.GetCenter() - to_arrow, kArrowSize, arrows,
                   kArrowStroke);
  DrawCenteredIcon(IconId::kChevronRight, box.GetCenter() + to_arrow, kArrowSize, arrows,
                   kArrowStroke);
  // With the mouse camera off the row is still drawn, but it is no stop and its value stays.
  if (!enabled) return;

  panel.AddValueStop(id);
  if (const int step = SensitivityStep(id, box, item.pressed)) {
    // Counts in whole tenths, so that float errors don't add up: 1.0 becomes 10 + 1 = 11, then
    // 1.1. A step up from 5 gives 5.1 and is held at 5.
    value = std::clamp(std::round(value * kStepsPerUnit + step) / kStepsPerUnit, kLeast, kMost);
    panel.changed = true;
  }
}

// The union of the modifiers in all entries of all controls.
ModifierBits ModifiersInUse(const Keybinds& keybinds) {
  ModifierBits in_use = 0;
  for (const std::string& keys : keybinds) {
    for (const std::string& entry : SplitKeySlots(keys)) {
      ModifierBits bits;
      StripModifiers(entry, &bits);
      in_use |= bits;
    }
  }
  return in_use;
}

}  // namespace

void KeyboardView(Panel& panel) {
  LauncherOptions& options = panel.options;
  const Texts& texts = panel.texts;
  panel.SwitchRow("##mnk", texts[Text::kKeyboardPlay], options.mnk_mode);
  if (!options.KeyboardPlaysDrums()) {
    panel.SwitchRow("##tap", texts[GameText::kStrumOnFret], options.mnk_tap_target);
  }
  InstrumentRow(panel, kKeyboardDevice);
  // Asked again rather than kept from above, since InstrumentRow may just have changed the part.
  if (options.KeyboardPlaysDrums()) KitRow(panel, kKeyboardDevice, /*is_drum_kit=*/false);
  KeyRows(panel);

  GroupTitle(panel, texts[Text::kGroupMouse]);
  panel.SwitchRow("##mouse", texts[Text::kMouseCamera], options.mnk_mouse);
  SensitivityRow(panel);
}

std::string NoticeForBoundKey(std::string_view entry, const LauncherOptions& options,
                              const Texts& texts) {
  constexpr std::string_view kAchievementsKey = "F7";
  // Modifiers are taken off first, so an entry is judged by its key alone.
  const std::string_view key = StripModifiers(entry);
  const std::string shown = KeyDisplayText(key, texts).text;
  if (const ModifierKey* modifier = FindModifierKey(key)) {
    // A modifier key bound by itself is worth a notice only when some binding also uses it as a
    // modifier.
    if (!(ModifiersInUse(options.ActiveKeybinds()) & modifier->bit)) return {};
    return texts.Format(Text::kModifierIsButtonFormat, shown, ModifierWord(modifier->bit, texts));
  }
  if (options.debug_hotkeys && IsDebugKey(key)) {
    return texts.Format(Text::kKeyIsDebugKeyFormat, shown);
  }
  return key == kAchievementsKey ? texts.Format(Text::kKeyShowsAchievementsFormat, shown) : "";
}

// Empty when keyboard play is off. Unlike NoticeForBoundKey, this doesn't look at debug_hotkeys. A
// control with two such keys is listed twice, once for each.
std::string ControlsOnDebugKeys(const LauncherOptions& options, const Texts& texts) {
  std::string list;
  if (!options.mnk_mode) return list;
  const Keybinds& keybinds = options.ActiveKeybinds();
  const PadLabels& labels = KeyboardLabels(options, texts);
  for (size_t i = 0; i < keybinds.size(); ++i) {
    for (const std::string& entry : SplitKeySlots(keybinds[i])) {
      const std::string_view key = StripModifiers(entry);
      if (!IsDebugKey(key)) continue;
      list += fmt::format("{}{} ({})", list.empty() ? "" : ", ", KeyDisplayText(key, texts).text,
                          ControlName(static_cast<KeyboardControl>(i), labels, texts));
    }
  }
  return list;
}

}  // namespace launcher
