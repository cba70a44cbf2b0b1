// A guitar's eight song actions, each with up to two controls by name. Unlike a slot of
// pad_bindings.h, an action may also take a whole stick or the whole d-pad. The mapping is kept in
// device sections (device_lists.h) for one run of the launcher; the options file does not hold it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr std::string_view kLeftStickName = "lstick";
inline constexpr std::string_view kRightStickName = "rstick";
inline constexpr std::string_view kDpadName = "dpad";

// Green, red, yellow, blue, orange, open, star and whammy.
inline constexpr size_t kSongActionCount = 8;
inline constexpr size_t kPlacesPerAction = 2;
using SongActions = std::array<std::array<std::string, kPlacesPerAction>, kSongActionCount>;

struct ActionPlace {
  size_t action;
  size_t place;
  bool operator==(const ActionPlace&) const = default;
};

SongActions ReadSongActions(std::string_view mapping, std::string_view key);

// The new mapping, in which no other place overlaps the control. An empty name clears the place.
std::string AssignAction(std::string_view mapping, std::string_view key, ActionPlace place,
                         std::string_view control);

}  // namespace launcher
