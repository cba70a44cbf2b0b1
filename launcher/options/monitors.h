// The monitors that the game can open on, the window sizes that fit them, and aspect ratios.

#pragma once

#include <string>
#include <vector>

#include "platform/displays.h"

namespace launcher {

using platform::GpuAdapter;
using platform::MonitorInfo;
using platform::Size;

inline constexpr Size kConsoleSize = {1280, 720};

inline constexpr double kAspect16By9 = 16.0 / 9.0;
inline constexpr double kAspect21By9 = 2.3889;
inline constexpr double kAspect32By9 = 32.0 / 9.0;

// The monitor's modes that fit its work area as a window, the console's size and `current` (unless
// it is empty), largest first.
std::vector<Size> WindowSizeChoices(const MonitorInfo& monitor, Size current = {});

// Both are positive and within 2 % of each other.
bool AspectsMatch(double a, double b);

// `aspect` when one is chosen (above 0), else the aspect of `size`.
double EffectiveAspect(Size size, double aspect);

// "21:9" for a ratio near a common one, else like "2.00:1".
std::string AspectName(double aspect);

// Within 1 % of 16:9.
bool MatchesSixteenByNine(Size size);

// `pixels` measured at `from_dpi`, as measured at `to_dpi`.
int ConvertDpi(int pixels, int from_dpi, int to_dpi);

}  // namespace launcher
