// The rate of the emulated vertical blank, which every pacing hook works from.
#pragma once

#include <optional>

namespace halvorn {

inline constexpr double kConsoleHz = 60;

// Both are read from the runtime's flags at most once a second on each thread.
double VblankHz();
// False: the vertical blank runs as fast as it can.
bool VblankKeepsRefreshRate();

// The rate, while what the game counts in frames has to be corrected for it.
std::optional<double> PacedHz();

}  // namespace halvorn
