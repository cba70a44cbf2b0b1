/*
 * Draws the rows in which a controller's inputs are assigned, and writes changes straight into the
 * panel's options, under the pad's key. ControllerMappingView picks the rows by the part the
 * controller plays: MappingRows handles the buttons, AnalogRow the whammy bar and tilt. A
 * calibration lasts many frames, so its state lives in the panel and AnalogRow moves it on at each
 * call. SongActionsView does the same job for song actions, which can have several places each.
 */
#include "launcher/pages/controls/controller_view.h"

#include <map>

#include "common/strings.h"
#include "launcher/controls/controllers.h"
#include "launcher/controls/device_settings_text.h"
#include "launcher/controls/pad_labels.h"
#include "launcher/pages/controls/input_labels.h"
#include "launcher/pages/controls/instrument_rows.h"

namespace launcher {
namespace {

// The d-pad and the sticks' directions cannot be moved.
const std::map<KeyboardControl, PadSlot> kSlotOfControl = {
    {KeyboardControl::kLeftStickPress, PadSlot::kLs},
    {KeyboardControl::kRightStickPress, PadSlot::kRs},
    {KeyboardControl::kA, PadSlot::kA},
    {KeyboardControl::kB, PadSlot::kB},
    {KeyboardControl::kX, PadSlot::kX},
    {KeyboardControl::kY, PadSlot::kY},
    {KeyboardControl::kLeftShoulder, PadSlot::kLb},
    {KeyboardControl::kRightShoulder, PadSlot::kRb},
    {KeyboardControl::kLeftTrigger, PadSlot::kLt},
    {KeyboardControl::kRightTrigger, PadSlot::kRt},
    {KeyboardControl::kStart, PadSlot::kStart},
    {KeyboardControl::kBack, PadSlot::kBack},
};

// What sets one analog row apart from another. The member pointer names the option that holds the
// assignments, so AnalogRow can serve each kind with the same code.
struct AnalogRowKind {
  AnalogKind kind;
  const char* id;
  std::string LauncherOptions::*option;
  Text name;
  Text ask_full;
  Text ask_rest;
};

constexpr AnalogRowKind kAnalogRows[] = {
    {AnalogKind::kWhammy, "##whammy", &LauncherOptions::gamepad_whammy_calibration,
     Text::kWhammyBar, Text::kWhammyPush, Text::kWhammyRelease},
    {AnalogKind::kTilt, "##tilt", &LauncherOptions::gamepad_tilt_calibration, Text::kTilt,
     Text::kTiltRaise, Text::kTiltLower},
};

struct SongActionRow {
  Text label;
  ImU32 dot = color::kNone;
};

// SongActionsView looks rows up by action number, so the order must match that of the song
// actions. An entry left out would still compile and leave a default row at the end.
constexpr std::array<SongActionRow, kSongActionCount> kSongActionRows = {{
    {Text::kGreenFret, OpaqueRgb(kGreenLane)},
    {Text::kRedFret, OpaqueRgb(kRedLane)},
    {Text::kYellowFret, OpaqueRgb(kYellowLane)},
    {Text::kBlueFret, OpaqueRgb(kBlueLane)},
    {Text::kOrangeFret, OpaqueRgb(kOrangeLane)},
    {Text::kOpenNote, OpaqueRgb(0x9B6BD6)},
    {Text::kStarPower},
    {Text::kSongWhammyBar},
}};

// A running or failed calibration takes precedence over the stored assignment, so the player sees
// the current instruction first. Without an assignment the row says that calibration is automatic.
std::string AnalogRowText(const Texts& texts, const AnalogRowKind& row, Calibration::State state,
                          const std::optional<AnalogAssignment>& assignment) {
  if (state == Calibration::State::kWaitingForFull) return texts[row.ask_full];
  if (state == Calibration::State::kWaitingForRest) return texts[row.ask_rest];
  if (state == Calibration::State::kFailed) return texts[Text::kNoMovementFound];
  if (!assignment) {
    return fmt::format("{} · {}", texts[row.name], texts[Text::kCalibrationAutomatic]);
  }
  return fmt::format("{} · {} ({})", texts[row.name], texts[Text::kCalibrationAssigned],
                     common::ToUpper(ChannelName(assignment->channel)));
}

// Returns the state of its button.
ItemState DrawAnalogRow(Panel& panel, const AnalogRowKind& kind, Calibration::State state,
                        const std::optional<AnalogAssignment>& assignment, float fraction) {
  constexpr ImVec2 kMeterSize{120, 6};
  constexpr float kMeterGap = 18;
  const ImRect row = panel.NextRow();
  const ImRect chip = RowValueBox(row, kWideChipWidth);
  // The meter stands to the left of the button: at scale 1 its left edge is 18 + 120 = 138 before
  // the chip. The row's label has to end there, hence meter.x in the call below.
  const ImVec2 meter =
      ImVec2(chip.Min.x, row.GetCenter().y) - Scaled(kMeterGap + kMeterSize.x, kMeterSize.y / 2);
  const bool waiting = Calibration::IsWaiting(state);
  ControlsRowBase(row, meter.x,
                  {.label = AnalogRowText(panel.texts, kind, state, assignment),
                   .highlighted = waiting,
                   .focused = IsNavCursorOn(ImGui::GetID(kind.id))});
  DrawProgressBar({meter, meter + kMeterSize * UiScale()}, fraction, color::kRaised,
                  color::kAccent);

  panel.AddStop(ImGui::GetID(kind.id));
  if (waiting) return BindingChip(kind.id, chip, {{"..."}, ChipLook::kCapturing});
  return BindingChip(kind.id, chip,
                     {{panel.texts[assignment ? Text::kAssignAgain : Text::kAssign]}});
}

// Runs one analog input for a frame: read the channels, advance a calibration, then look up the
// assignment and draw. The lookup follows the update, so an assignment found in this frame is
// already shown.
void AnalogRow(Panel& panel, const AnalogRowKind& row, SDL_JoystickID id, std::string_view key) {
  Calibration& calibration = panel.state.capture.calibration;
  std::string& list = panel.options.*row.option;
  // Changes the entry under this pad's key in the option's list, and marks the panel as changed.
  const auto store = [&](std::string_view value) {
    list = SetListEntry(list, key, value);
    panel.changed = true;
  };
  const double now = ImGui::GetTime();
  const AnalogReadings readings = ReadAnalogChannels(id, row.kind);
  // Kept from before the update on purpose. In the frame in which a calibration ends the row still
  // counts as waiting, so a press in that frame cannot start another one.
  const bool waiting = Calibration::IsWaiting(calibration.StateFor(id, row.kind));
  if (waiting) {
    // There is a result only once the calibration has succeeded; until then the stored assignment
    // stays.
    if (const auto result = calibration.Update(readings, key, now)) store(result->ToText());
  }

  const auto assignment = AnalogAssignment::Find(list, key);
  const float fraction = panel.state.analog_meter.Fraction(id, row.kind, readings, assignment, now);
  // Asks for the state again, since the update above may have changed it.
  const ItemState button =
      DrawAnalogRow(panel, row, calibration.StateFor(id, row.kind), assignment, fraction);
  if (waiting) return;
  if (button.pressed) {
    // The calibration is part of the capture, so the cancelling has to come first; after Start it
    // could end the new calibration as well.
    panel.state.capture.Cancel();
    calibration.Start(id, row.kind, readings, now);
  } else if (assignment && ClearRequested(button)) {
    store("");
  }
}

// Pairs a pad label with what is assigned to it. A control that cannot be moved gets an empty
// target and a fixed label, preferably the gamepad's own name for it.
Panel::Binding BindingOf(const PadLabel& item, const PadMasks& masks, SDL_GamepadType type) {
  if (!kSlotOfControl.contains(item.control)) {
    return {{}, {std::string(item.gamepad_label.empty() ? item.label : item.gamepad_label)}};
  }
  const PadSlot slot = kSlotOfControl.at(item.control);
  // A slot's mask can hold several controls, but the row has room for one, so the lowest is shown.
  // An empty mask gives an empty label.
  const std::optional<int> code = LowestControl(masks[static_cast<size_t>(slot)]);
  return {slot, code ? MakeControlLabel(*code, type) : ControlLabel{}};
}

void MappingRows(Panel& panel, SDL_JoystickID id, const PadIdentity& pad, const PadLabels& labels) {
  // Read once for all rows, so a slot cleared in the loop shows its new state in the next frame.
  const PadMasks masks = ReadPadMasks(panel.options, pad);
  const SDL_GamepadType type = SDL_GetGamepadTypeForID(id);
  for (const PadLabelGroup& group : labels) {
    for (const PadLabel& item : group.items) {
      const Panel::Binding binding = BindingOf(item, masks, type);
      // The colour dot stands in for a glyph, so items that have a glyph get none.
      const ImU32 dot = item.glyph.empty() ? OpaqueRgb(item.fill) : color::kNone;
      if (panel.BindingRow({item.label, dot}, {&binding, 1}, id)) {
        // std::get throws unless the target holds a PadSlot, so BindingRow may report a clearing
        // only for controls that can be moved.
        ClearPadSlot(panel.options, pad, std::get<PadSlot>(binding.target));
      }
    }
  }
}

// Whole sticks and the d-pad are matched by name first, as they have texts of their own. Another
// name is looked up as a single control, and an unknown or empty one gives an empty label.
ControlLabel ActionControlLabel(std::string_view name, SDL_GamepadType type, const Texts& texts) {
  if (name == kLeftStickName) return {texts[Text::kLeftStick]};
  if (name == kRightStickName) return {texts[Text::kRightStick]};
  if (name == kDpadName) return {texts[Text::kPadDpad]};
  const std::optional<int> code = FindControl(name);
  return code ? MakeControlLabel(*code, type) : ControlLabel{};
}

}  // namespace

// A drum kit always plays drums, whatever is stored for it. A guitar follows its stored part
// except for vocals, which becomes guitar; a gamepad follows the stored part as it is.
Instrument PartOfController(const LauncherOptions& options, SDL_JoystickID id) {
  const SDL_JoystickType type = SDL_GetJoystickTypeForID(id);
  if (type == SDL_JOYSTICK_TYPE_DRUM_KIT) return Instrument::kDrums;
  const Instrument part = DevicePart(options.gamepad_device_subtypes, IdentifyPad(id).key);
  return type == SDL_JOYSTICK_TYPE_GUITAR && part == Instrument::kVocals ? Instrument::kGuitar
                                                                         : part;
}

void ControllerMappingView(Panel& panel, SDL_JoystickID id) {
  const PadIdentity pad = IdentifyPad(id);
  const bool instrument = IsInstrument(id);
  // Only a controller that is not itself an instrument lets the player choose one.
  if (!instrument) InstrumentRow(panel, pad.key);

  // Worked out after the instrument row, so a change made there can already decide the rows below.
  // For vocals none follow.
  const Instrument part = PartOfController(panel.options, id);
  const Language language = panel.texts.language();
  if (part == Instrument::kDrums) {
    KitRow(panel, pad.key, SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_DRUM_KIT);
    // Read after KitRow for the same reason: the lane setting decides which drum labels are
    // listed.
    const bool four_lanes = DeviceFourLaneFlag(panel.options.gamepad_device_subtypes, pad.key);
    MappingRows(panel, id, pad, DrumPadLabels(language, four_lanes));
  } else if (part == Instrument::kGuitar) {
    if (!instrument) {
      panel.SwitchRow("##gamepad_tap", panel.texts[GameText::kStrumOnFret],
                      panel.options.gamepad_tap_target);
    }
    for (const AnalogRowKind& row : kAnalogRows) AnalogRow(panel, row, id, pad.key);
    MappingRows(panel, id, pad, GuitarPadLabels(language));
  }
}

void SongActionsView(Panel& panel, SDL_JoystickID id) {
  const std::string key = IdentifyPad(id).key;
  const SDL_GamepadType type = SDL_GetGamepadTypeForID(id);
  std::string& mapping = panel.options.gamepad_action_mapping;
  const SongActions actions = ReadSongActions(mapping, key);
  for (size_t action = 0; action < actions.size(); ++action) {
    std::array<Panel::Binding, kPlacesPerAction> bindings;
    for (size_t place = 0; place < bindings.size(); ++place) {
      bindings[place] = {ActionPlace{action, place},
                         ActionControlLabel(actions[action][place], type, panel.texts)};
    }
    const SongActionRow& row = kSongActionRows[action];
    // BindingRow returns the index of the place to clear, if there is one; the other places of the
    // action stay.
    if (const auto place = panel.BindingRow({panel.texts[row.label], row.dot}, bindings, id)) {
      mapping = AssignAction(mapping, key, {action, *place}, "");
    }
  }
}

}  // namespace launcher
