// Which instrument each controller plays, kept as the list that the game's runtime reads from
// gamepad_device_subtypes: "device=subtype" or "device=subtype:flags", separated by commas.

#pragma once

#include <string>
#include <string_view>

namespace launcher {

// A singer's controller is a plain gamepad to the game.
enum class Instrument { kGuitar, kDrums, kVocals };

inline constexpr std::string_view kKeyboardDevice = "keyboard";

// The value of the last "key=value" entry with that key, in any letter case; empty when none.
std::string_view FindListValue(std::string_view list, std::string_view key);

Instrument DevicePart(std::string_view list, std::string_view device);
bool DeviceFourLaneFlag(std::string_view list, std::string_view device);

// `list` with the device's entry replaced and moved to the end. A guitar needs no entry.
std::string SetDeviceSubtype(std::string_view list, std::string_view device, Instrument part,
                             bool four_lanes);

}  // namespace launcher
