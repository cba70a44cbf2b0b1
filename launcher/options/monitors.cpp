/*
 * Builds the list of window sizes offered for a monitor, and compares and names aspect ratios with
 * some tolerance. The functions keep no state. The ratio checks go through RelativeError, while
 * MatchesSixteenByNine does its check in whole numbers.
 */
#include "launcher/options/monitors.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace launcher {
namespace {

constexpr double kMatchTolerance = 0.02;
constexpr double kNameTolerance = 0.04;

struct NamedAspect {
  const char* name;
  double aspect;
};

constexpr NamedAspect kNamedAspects[] = {
    {"4:3", 4.0 / 3.0},     {"5:4", 1.25},          {"3:2", 1.5},   {"16:10", 1.6},
    {"16:9", kAspect16By9}, {"21:9", kAspect21By9}, {"32:10", 3.2}, {"32:9", kAspect32By9},
};

double RelativeError(double a, double b) {
  // The error is relative to `b`, which must not be 0; AspectsMatch checks that both are positive
  // before it calls this.
  return std::abs(a / b - 1);
}

bool Fits(Size inner, Size outer) {
  return inner.width <= outer.width && inner.height <= outer.height;
}

}  // namespace

std::vector<Size> WindowSizeChoices(const MonitorInfo& monitor, Size current) {
  const Size frame = platform::WindowFrameSize(monitor.dpi);
  const Size room = {monitor.work_area.width - frame.width,
                     monitor.work_area.height - frame.height};

  std::vector<Size> sizes;
  for (const Size mode : monitor.modes) {
    if (Fits(kConsoleSize, mode) && Fits(mode, room)) sizes.push_back(mode);
  }
  // These two skip the Fits test, so the size in use stays on the list even when it is larger than
  // the room.
  for (const Size size : {kConsoleSize, current}) {
    if (size.width > 0 && size.height > 0 && std::ranges::count(sizes, size) == 0) {
      sizes.push_back(size);
    }
  }
  std::ranges::sort(sizes, std::greater());
  return sizes;
}

bool AspectsMatch(double a, double b) {
  return a > 0 && b > 0 && RelativeError(a, b) <= kMatchTolerance;
}

double EffectiveAspect(Size size, double aspect) {
  if (aspect > 0) return aspect;
  return size.height == 0 ? kAspect16By9 : static_cast<double>(size.width) / size.height;
}

std::string AspectName(double aspect) {
  const auto error = [&](const NamedAspect& named) { return RelativeError(named.aspect, aspect); };
  const NamedAspect nearest = std::ranges::min(kNamedAspects, {}, error);
  return error(nearest) <= kNameTolerance ? nearest.name : fmt::format("{:.2f}:1", aspect);
}

bool MatchesSixteenByNine(Size size) {
  const int64_t width = size.width;
  const int64_t height = size.height;
  // This is |16h - 9w| / 16h <= 1 % without a division: 1366x768 gives 100 * 6 <= 12288 and
  // passes, 1280x800 gives 128000 <= 12800 and fails.
  return 100 * std::abs(16 * height - 9 * width) <= 16 * height;
}

int ConvertDpi(int pixels, int from_dpi, int to_dpi) {
  return static_cast<int>(std::lround(static_cast<double>(pixels) * to_dpi / from_dpi));
}

}  // namespace launcher
