/*
 * Draws the choice rows for a device's instrument and its drum lanes, both kept in the string
 * gamepad_device_subtypes under the device's key, which is rewritten only when the player picks
 * something.
 */
#include "launcher/pages/controls/instrument_rows.h"

namespace launcher {

const char* InstrumentName(Instrument part, const Texts& texts) {
  if (part == Instrument::kDrums) return texts[Text::kInstrumentDrums];
  return texts[part == Instrument::kVocals ? GameText::kInstrumentVocals
                                           : GameText::kInstrumentGuitar];
}

void InstrumentRow(Panel& panel, std::string_view key) {
  std::vector<std::string> names;
  // The index of the choice is cast to and from Instrument, so this order must be that of the
  // enum.
  for (const Instrument part : {Instrument::kGuitar, Instrument::kDrums, Instrument::kVocals}) {
    names.emplace_back(InstrumentName(part, panel.texts));
  }
  std::string& parts = panel.options.gamepad_device_subtypes;
  const auto chosen =
      panel.ChoiceRow("part", Text::kInstrument, names, static_cast<int>(DevicePart(parts, key)));
  if (!chosen) return;
  // The lane flag is read back and passed on, so a change of instrument doesn't lose it.
  parts = SetDeviceSubtype(parts, key, static_cast<Instrument>(*chosen),
                           DeviceFourLaneFlag(parts, key));
  panel.options.MatchDrumKeybindsToKit();
}

void KitRow(Panel& panel, std::string_view key, bool is_drum_kit) {
  std::string& parts = panel.options.gamepad_device_subtypes;
  const auto chosen = panel.ChoiceRow(
      "kit", Text::kDrumKitLayout, {panel.texts[Text::kFiveLanes], panel.texts[Text::kFourLanes]},
      DeviceFourLaneFlag(parts, key));
  if (!chosen) return;
  // Index 1 is four lanes. A real drum kit set back to five lanes is stored as Guitar, which
  // leaves it without an entry.
  const bool four_lanes = *chosen == 1;
  const bool needs_entry = four_lanes || !is_drum_kit;  // Guitar is the part that has none.
  parts = SetDeviceSubtype(parts, key, needs_entry ? Instrument::kDrums : Instrument::kGuitar,
                           four_lanes);
  if (key == kKeyboardDevice) panel.options.MatchDrumKeybindsToKit();
}

}  // namespace launcher
