// At what size the game is drawn, given the output and the chosen upscaler. Pure functions;
// `aspect` is always the EffectiveAspect of the output.

#pragma once

#include <span>
#include <vector>

#include "launcher/options/monitors.h"

namespace launcher {

enum class Scaling { kBilinear, kFsr1, kNis, kFsr3, kDlss };

enum class UpscalingQuality {
  kNative,
  kUltraQuality,
  kQuality,
  kBalanced,
  kPerformance,
  kUltraPerformance,
};

enum class Sharpness { kOff, kLow, kMedium, kHigh };

// Spatial upscalers enlarge one finished image; temporal ones rebuild the scene from several frames
// and do the antialiasing as well.
constexpr bool IsSpatial(Scaling s) {
  return s == Scaling::kFsr1 || s == Scaling::kNis;
}
constexpr bool IsTemporal(Scaling s) {
  return s == Scaling::kFsr3 || s == Scaling::kDlss;
}

// Xenos draws at a whole multiple of the console's size on each axis.
struct DrawScale {
  int x = 1;
  int y = 1;
  bool operator==(const DrawScale&) const = default;
};
inline constexpr int kMaxRenderScale = 3;

DrawScale AutoRenderScale(Size output);

// The number of lines that matches the output; never below the console's.
int FullHeight(Size output, double aspect);

// The size drawn for a chosen height; height 0 fills the output.
Size InternalResolution(Size output, double aspect, int height);

// 0, then the heights on offer below the full one, largest first, with `current` if it is in range.
std::vector<int> InternalHeightChoices(Size output, double aspect, int current);

// The lines drawn when a spatial upscaler enlarges the whole image.
int InternalHeightForQuality(Size output, double aspect, UpscalingQuality quality);

// The size of the 3D scene when an upscaler enlarges the scene alone.
Size SceneSize(Scaling scaling, Size output, double aspect, UpscalingQuality quality);

// Output lines for each drawn line.
double UpscalingFactor(UpscalingQuality quality);

// Empty for bilinear scaling, which has no quality.
std::span<const UpscalingQuality> UpscalingQualityChoices(Scaling scaling);
UpscalingQuality ClampUpscalingQuality(Scaling scaling, UpscalingQuality quality);

// The strength, 0 to 1, that a step stands for under that scaling.
double SharpnessValue(Scaling scaling, Sharpness sharpness);

// The step nearest to `value`; a negative value asks for the scaling's default.
Sharpness NearestSharpnessIndex(Scaling scaling, double value);

}  // namespace launcher
