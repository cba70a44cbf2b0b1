// The rows of the game's toggles and options, and the categories that consist of them.

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

using game::GameOptionInfo;
using game::GameToggleInfo;
using game::ToggleGroup;

SettingsRow& AddEntry(RowBuilder& b, std::string_view key, const game::EntryTexts& entry) {
  return b.PushSettingsRow(
      {std::string(key), b.texts[entry.label], b.texts[entry.help], b.texts[entry.detail]});
}

// Names may cover just the first few values; the rest show the raw value with its suffix. With two
// names and five values, index 1 gives a name and index 2 gives values[2] plus the suffix.
std::string ValueText(const Texts& texts, const GameOptionInfo& option, size_t index) {
  if (index < option.value_names.size()) return texts[option.value_names[index]];
  return std::string(option.values[index]).append(option.suffix);
}

// Locks the row while the toggle it depends on is off, and tells the user which one to turn on.
// The caller decides what the locked row shows.
void LockWhileOff(const RowBuilder& b, SettingsRow& row, game::Toggle needed, std::string value) {
  if (b.options.game_toggles[needed]) return;
  row.Lock(std::move(value),
           b.texts.Format(Text::kNeedsFormat, b.texts[game::GameToggles()[needed].texts.label]));
}

void LockWhileDefault(const RowBuilder& b, SettingsRow& row, game::Option needed) {
  const GameOptionInfo& option = game::GameOptions()[needed];
  // The stored index is clamped before the comparison, so that one outside the list is judged by
  // the value it comes to. At the default value the dependent toggle has nothing to act on.
  if (option.ClampIndex(b.options.game_options[needed]) != option.default_index) return;
  row.Lock(b.texts[Text::kOff],
           b.texts.Format(Text::kOnlyWhenNotFormat, b.texts[option.texts.label],
                          ValueText(b.texts, option, option.default_index)));
}

// Turning a toggle off also turns off those that name it as their need, one level deep. Turning it
// on again does not bring them back.
void SetToggle(game::ToggleValues& toggles, game::Toggle id, bool on) {
  toggles[id] = on;
  if (on) return;
  for (const GameToggleInfo& other : game::GameToggles()) {
    if (other.needs_toggle == id) toggles[other.id] = false;
  }
}

void AddToggleRow(RowBuilder& b, const GameToggleInfo& toggle, bool indented) {
  SettingsRow& row = AddEntry(b, toggle.key, toggle.texts);
  b.MakeSwitch(row, b.options.game_toggles[toggle.id]);
  // Set after MakeSwitch, so that this handler is the one in force: a plain switch would leave
  // dependent toggles on. The first choice of a switch is "on", hence choice == 0.
  row.on_change = [&toggles = b.options.game_toggles, id = toggle.id](int choice) {
    SetToggle(toggles, id, choice == 0);
  };
  row.indented = indented || toggle.needs_toggle || toggle.needs_option;
  if (toggle.needs_toggle) LockWhileOff(b, row, *toggle.needs_toggle, b.texts[Text::kOff]);
  if (toggle.needs_option) LockWhileDefault(b, row, *toggle.needs_option);
}

void AddOptionRow(RowBuilder& b, const GameOptionInfo& option, bool indented) {
  SettingsRow& row = AddEntry(b, option.key, option.texts);
  for (size_t i = 0; i < option.values.size(); ++i) {
    row.choices.push_back({ValueText(b.texts, option, i)});
  }
  row.BindIndex(b.options.game_options[option.id]);
  row.indented = indented || option.needs_toggle;
  // The row must be bound by now, since Current() reads the choice that the binding selected. The
  // locked row goes on showing the stored value.
  if (option.needs_toggle) LockWhileOff(b, row, *option.needs_toggle, row.Current().text);
}

}  // namespace

void AddGroupRows(RowBuilder& b, ToggleGroup group, bool indented) {
  for (const GameToggleInfo& toggle : game::GameToggles()) {
    // A toggle that needs an option is left for the loop below, which puts it right under that
    // option.
    if (toggle.group == group && !toggle.needs_option) AddToggleRow(b, toggle, indented);
  }
  for (const GameOptionInfo& option : game::GameOptions()) {
    if (option.group != group) continue;
    AddOptionRow(b, option, indented);
    for (const GameToggleInfo& toggle : game::GameToggles()) {
      // The toggle's own group is not checked here: it appears wherever its option does. Options
      // without dependents add nothing, because an empty needs_option equals no id.
      if (toggle.needs_option == option.id) AddToggleRow(b, toggle, /*indented=*/true);
    }
  }
}

void AddHighwayRows(RowBuilder& b) {
  b.Heading(Text::kSectionShape);
  AddGroupRows(b, ToggleGroup::kHighwayShape);
  b.Heading(Text::kSectionLook);
  AddGroupRows(b, ToggleGroup::kHighwayLook);
  b.Heading(Text::kSectionNoteEffects);
  AddGroupRows(b, ToggleGroup::kNoteEffects);
}

void AddGameplayRows(RowBuilder& b) {
  AddGroupRows(b, ToggleGroup::kGameplay);
}

void AddStageRows(RowBuilder& b) {
  AddGroupRows(b, ToggleGroup::kStage);
  AddGroupRows(b, ToggleGroup::kStageOther);
}

void AddSoundRows(RowBuilder& b) {
  AddGroupRows(b, ToggleGroup::kSound);
}

void AddToolsRows(RowBuilder& b) {
  AddGroupRows(b, ToggleGroup::kTools);

  SettingsRow& row =
      b.Add("debug_hotkeys", Text::kDebugKeys, Text::kDebugKeysHelp, Text::kDebugKeysDetail);
  b.MakeSwitch(row, b.options.debug_hotkeys);
  // The callback may be empty, and is asked only while the debug keys are on, when a clash with
  // the game's controls matters.
  if (!b.options.debug_hotkeys || !b.controls_on_debug_keys) return;
  if (const std::string controls = b.controls_on_debug_keys(); !controls.empty()) {
    row.help = b.texts.Format(Text::kDebugKeysTakenFormat, controls);
  }
}

void AddEffectsRows(RowBuilder& b) {
  AddGroupRows(b, ToggleGroup::kEffects);
}

}  // namespace launcher
