/*
 * Turns a device's section of the mapping text into a full table of actions and back. Reading
 * starts from the defaults and lets the section's items replace them, and writing leaves out
 * actions that equal their defaults. Controls are compared as bit masks, so that a whole d-pad can
 * overlap one of its directions.
 */
#include "launcher/controls/action_mapping.h"

#include <fmt/core.h>

#include "common/strings.h"
#include "launcher/controls/device_settings_text.h"
#include "launcher/controls/pad_bindings.h"

namespace launcher {
namespace {

constexpr std::array<std::string_view, kSongActionCount> kActionNames = {
    "green", "red", "yellow", "blue", "orange", "open", "star", "whammy"};

SongActions DefaultActions() {
  return {{{"lt"},
           {"lb"},
           {"rb"},
           {"rt"},
           {"south"},
           {"east"},
           {"back", "dpad"},
           {"lstick", "rstick"}}};
}

// The d-pad takes bits 11 to 14, one for each direction's own code. An unknown name gives 0, which
// overlaps nothing.
ControlMask ControlMaskOf(std::string_view name) {
  constexpr ControlMask kLeftStick = ControlMask{1} << 34;
  constexpr ControlMask kRightStick = ControlMask{1} << 35;
  constexpr ControlMask kDpad = ControlMask{0xF} << 11;
  if (name == kLeftStickName) return kLeftStick;
  if (name == kRightStickName) return kRightStick;
  if (name == kDpadName) return kDpad;
  const std::optional<int> code = FindControl(name);
  return code ? ControlMask{1} << *code : 0;
}

SongActions::value_type ParsePlaces(std::string_view names) {
  SongActions::value_type places;
  size_t count = 0;
  for (const std::string_view piece : common::Split(names, '|')) {
    const std::string_view name = common::Trim(piece);
    if (count < places.size() && ControlMaskOf(name) != 0) places[count++] = name;
  }
  return places;
}

}  // namespace

SongActions ReadSongActions(std::string_view mapping, std::string_view key) {
  SongActions actions = DefaultActions();
  for (const std::string_view section : DeviceSections(mapping, key)) {
    for (const auto& [name, controls] : SplitItems(section)) {
      for (size_t i = 0; i < actions.size(); ++i) {
        // An item replaces both places, so one with a single control leaves the second place empty
        // even where the default fills it.
        if (common::EqualsIgnoringCase(name, kActionNames[i])) actions[i] = ParsePlaces(controls);
      }
    }
  }
  return actions;
}

std::string AssignAction(std::string_view mapping, std::string_view key, ActionPlace place,
                         std::string_view control) {
  SongActions actions = ReadSongActions(mapping, key);
  for (auto& places : actions) {
    for (std::string& name : places) {
      // Clearing comes before the new name is stored, or it would wipe that too. Giving "dpad" to
      // green's first place leaves star with "back" alone.
      if (ControlMaskOf(name) & ControlMaskOf(control)) name.clear();
    }
  }
  actions[place.action][place.place] = control;

  const SongActions defaults = DefaultActions();
  std::vector<std::string> items;
  for (size_t i = 0; i < actions.size(); ++i) {
    // An action with both places cleared is still written, as a bare "name=", because a missing
    // item means the default.
    if (actions[i] == defaults[i]) continue;
    const auto& [first, second] = actions[i];
    const char* between = first.empty() || second.empty() ? "" : "|";
    items.push_back(fmt::format("{}={}{}{}", kActionNames[i], first, between, second));
  }
  return SetDeviceSection(mapping, key, items);
}

}  // namespace launcher
