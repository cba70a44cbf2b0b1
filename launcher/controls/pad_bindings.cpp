/*
 * Turns remap text into one mask of physical controls per game button, and masks back into text.
 * Reading goes through layers, where a later layer replaces the whole mask of each slot it names
 * and leaves the others. Assigning and clearing read the combined masks, change them and hand the
 * full set to StorePadMasks, while a reset hands it the generic masks. Apart from the defaults,
 * parsed once, the state lives in the strings of LauncherOptions.
 */
#include "launcher/controls/pad_bindings.h"

#include <fmt/format.h>

#include <vector>

#include "common/strings.h"
#include "launcher/controls/device_settings_text.h"
#include "launcher/options/launcher_options.h"

namespace launcher {
namespace {

// By code.
constexpr std::array<std::string_view, kRightTriggerCode + 1> kControlNames = {
    "south",   "east",    "west",     "north",  "back",   "guide",   "start", "ls",      "rs",
    "lb",      "rb",      "dpup",     "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2",
    "paddle3", "paddle4", "touchpad", "misc2",  "misc3",  "misc4",   "misc5", "misc6",   "",
    "",        "",        "",         "",       "",       "lt",      "rt"};

// In the order of PadSlot, whose values index this table and PadMasks alike.
constexpr std::array<std::string_view, kPadSlotCount> kSlotNames = {
    "a", "b", "x", "y", "lb", "rb", "lt", "rt", "ls", "rs", "start", "back", "guide"};

// Parsed by the same code as the user's remaps, so each name here must be in kControlNames or it
// is silently skipped.
constexpr std::string_view kDefaultAssignments =
    "a=south|paddle4,b=east|paddle2,x=west|paddle3,y=north|paddle1,lb=lb,rb=rb,lt=lt,rt=rt,ls=ls,"
    "rs=rs,start=start,back=back,guide=guide|misc1|touchpad";

// The 1 must be 64 bits wide: the triggers have codes 32 and 33, beyond a 32-bit integer.
constexpr ControlMask Bit(size_t code) {
  return ControlMask{1} << code;
}

// Unknown names are skipped, so text without a known name gives 0, a slot that nothing presses.
ControlMask ParseControls(std::string_view names) {
  ControlMask mask = 0;
  for (const std::string_view name : common::Split(names, '|')) {
    if (const auto code = FindControl(common::Trim(name))) mask |= Bit(*code);
  }
  return mask;
}

// Names come out in order of code, whatever order they were read in: "paddle4|south" is written
// back as "south|paddle4".
std::string FormatControls(ControlMask mask) {
  std::vector<std::string_view> names;
  for (size_t code = 0; code < kControlNames.size(); ++code) {
    if ((mask & Bit(code)) && !kControlNames[code].empty()) names.push_back(kControlNames[code]);
  }
  return fmt::to_string(fmt::join(names, "|"));
}

// An item replaces its slot's mask instead of adding to it: "a=east" drops both south and paddle4
// from the default. If a slot is named twice, the later item wins.
PadMasks ParseButtonRemap(std::string_view assignments, PadMasks masks) {
  for (const auto& [name, controls] : SplitItems(assignments)) {
    for (size_t slot = 0; slot < kPadSlotCount; ++slot) {
      if (common::EqualsIgnoringCase(name, kSlotNames[slot])) masks[slot] = ParseControls(controls);
    }
  }
  return masks;
}

// Unlike a device's key, a scope ends at the first colon.
PadMasks ApplyScope(std::string_view remap, std::string_view scope, PadMasks masks) {
  // Sections of the same scope add up in the order they stand in, and one without a colon is
  // ignored.
  for (const std::string_view section : common::Split(remap, ';')) {
    const size_t colon = section.find(':');
    if (colon != std::string_view::npos &&
        common::EqualsIgnoringCase(common::Trim(section.substr(0, colon)), scope)) {
      masks = ParseButtonRemap(section.substr(colon + 1), masks);
    }
  }
  return masks;
}

// Only what differs from the pad type's masks is written.
void StorePadMasks(LauncherOptions& options, const PadIdentity& pad, const PadMasks& masks) {
  const PadMasks type_masks = ParseRemap(options.gamepad_remap, pad.type_name);
  std::vector<std::string> items;
  for (size_t slot = 0; slot < kPadSlotCount; ++slot) {
    // A slot left out here keeps following later changes to gamepad_remap.
    if (masks[slot] == type_masks[slot]) continue;
    items.push_back(fmt::format("{}={}", kSlotNames[slot], FormatControls(masks[slot])));
  }
  options.gamepad_device_remap = SetDeviceSection(options.gamepad_device_remap, pad.key, items);
}

// A slot that is on its usual control gets that control's alternates back, such as a paddle, unless
// they now belong to another slot: one paddle must not press two frets.
void RestoreAlternates(PadMasks& masks, const PadMasks& generic) {
  for (size_t slot = 0; slot < kPadSlotCount; ++slot) {
    // A cleared slot has no lowest control, so it does not match a generic slot that has one, and
    // stays clear.
    if (LowestControl(masks[slot]) != LowestControl(generic[slot])) continue;
    // Gathered anew for each slot, so that alternates given back to an earlier slot count as
    // taken.
    ControlMask in_use = 0;
    for (const ControlMask mask : masks) in_use |= mask;
    // With A on south and paddle4 free, A becomes south|paddle4 again; if B holds paddle4, A stays
    // on south. Controls outside the slot's generic mask are dropped.
    masks[slot] = generic[slot] & (masks[slot] | ~in_use);
  }
}

}  // namespace

std::string_view ControlCodeName(int code) {
  // The cast turns a negative code into a huge one, so a single comparison rejects both ends.
  return static_cast<size_t>(code) < kControlNames.size() ? kControlNames[code] : "";
}

std::optional<int> FindControl(std::string_view name) {
  // The table has empty names at its unused codes, and an empty name would match the first of
  // them, 26.
  for (int code = 0; !name.empty() && code <= kRightTriggerCode; ++code) {
    if (common::EqualsIgnoringCase(name, kControlNames[code])) return code;
  }
  return std::nullopt;
}

std::optional<int> LowestControl(ControlMask mask) {
  for (int code = 0; code <= kRightTriggerCode; ++code) {
    if ((mask & Bit(code)) && !kControlNames[code].empty()) return code;
  }
  return std::nullopt;
}

PadMasks ParseRemap(std::string_view remap, std::string_view type_name) {
  // The pad type goes on top of "*", so where both name a slot, the type's controls stand.
  static const PadMasks defaults = ParseButtonRemap(kDefaultAssignments, {});
  const PadMasks generic = ApplyScope(remap, "*", defaults);
  return type_name.empty() ? generic : ApplyScope(remap, type_name, generic);
}

PadMasks ReadPadMasks(const LauncherOptions& options, const PadIdentity& pad) {
  PadMasks masks = ParseRemap(options.gamepad_remap, pad.type_name);
  for (const std::string_view section : DeviceSections(options.gamepad_device_remap, pad.key)) {
    masks = ParseButtonRemap(section, masks);
  }
  return masks;
}

bool AssignPadButton(LauncherOptions& options, const PadIdentity& pad, PadSlot slot, int code) {
  PadMasks masks = ReadPadMasks(options, pad);
  // A reference into masks, so the exchange loop below can change it too.
  ControlMask& assigned = masks[static_cast<size_t>(slot)];
  if (assigned == Bit(code)) return false;

  // Must be read before the loop. When the slot already held the control as its lowest, there is
  // nothing to hand over, and other holders just lose it.
  const std::optional<int> previous = LowestControl(assigned);
  const ControlMask carried = previous && previous != code ? Bit(*previous) : 0;
  for (ControlMask& mask : masks) {
    // Putting A on east from the defaults turns B from east|paddle2 into south|paddle2, and A's
    // paddle4 is dropped.
    if (mask & Bit(code)) mask = (mask & ~Bit(code)) | carried;
  }
  // Comes after the loop, which would otherwise take the control away from this slot again.
  assigned = Bit(code);
  RestoreAlternates(masks, ParseRemap(options.gamepad_remap));
  StorePadMasks(options, pad, masks);
  return true;
}

void ClearPadSlot(LauncherOptions& options, const PadIdentity& pad, PadSlot slot) {
  PadMasks masks = ReadPadMasks(options, pad);
  // Stored as an item with no controls, such as "a=", unless the pad type's slot is empty as well.
  masks[static_cast<size_t>(slot)] = 0;
  StorePadMasks(options, pad, masks);
}

void ResetPad(LauncherOptions& options, const PadIdentity& pad) {
  for (std::string* list :
       {&options.gamepad_whammy_calibration, &options.gamepad_tilt_calibration}) {
    *list = SetListEntry(*list, pad.key, "");
  }
  // The masks leave out the pad type, but are compared with the type's. With "ps4:a=east" in
  // gamepad_remap, a reset ps4 pad therefore gets "a=south" of its own.
  StorePadMasks(options, pad, ParseRemap(options.gamepad_remap));
}

}  // namespace launcher
