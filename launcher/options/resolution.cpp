#include "launcher/options/resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace launcher {
namespace {

using enum UpscalingQuality;

constexpr double kConsoleWidth = kConsoleSize.width;
constexpr double kConsoleHeight = kConsoleSize.height;

constexpr std::array kQualityFactors = {1.0, 1.3, 1.5, 1.7, 2.0, 3.0};
constexpr double kDlssBalancedFraction = 0.58;

constexpr std::array kSpatialQualities = {kUltraQuality, kQuality, kBalanced, kPerformance,
                                          kUltraPerformance};
constexpr std::array kTemporalQualities = {kNative, kQuality, kBalanced, kPerformance,
                                           kUltraPerformance};

using SharpnessSteps = std::array<double, 4>;
constexpr SharpnessSteps kFsr1Sharpness = {0.0, 0.5, 0.9, 1.0};
constexpr SharpnessSteps kNisSharpness = {0.0, 0.25, 0.5, 0.8};
constexpr SharpnessSteps kOtherSharpness = {0.0, 0.3, 0.6, 1.0};

constexpr std::array kCommonHeights = {2160, 1800, 1440, 1080, 900, 720, 540, 480, 360};

// Scales are multiples of the console's height.
constexpr double kSmallestScale = 0.25;
constexpr double kSmallestOfferedScale = 0.5;

// An output this little above a whole multiple of the console's size does not need the next one.
constexpr double kAutoScaleSlack = 0.1;

constexpr double kSixteenByNineTolerance = 0.01;

int Round(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

// The console's picture, reshaped to an aspect and fitted to an output.
class Picture {
 public:
  Picture(Size output, double aspect) : widening_(aspect / kAspect16By9) {
    if (std::abs(widening_ - 1) <= kSixteenByNineTolerance) widening_ = 1;
    const double fit =
        std::min(output.width / (kConsoleWidth * widening_), output.height / kConsoleHeight);
    full_scale_ = std::max(AtLeastAsWide(1), fit);
  }

  double smallest_scale() const { return AtLeastAsWide(kSmallestScale); }

  Size SizeAt(double scale) const {
    return {Round(kConsoleWidth * scale * widening_), Round(kConsoleHeight * scale)};
  }
  Size FullSize() const { return SizeAt(full_scale_); }

 private:
  // A picture narrower than 16:9 gains lines rather than losing columns.
  double AtLeastAsWide(double scale) const { return scale / std::min(1.0, widening_); }

  double widening_;
  double full_scale_;
};

const SharpnessSteps& SharpnessStepsOf(Scaling scaling) {
  if (scaling == Scaling::kFsr1) return kFsr1Sharpness;
  return scaling == Scaling::kNis ? kNisSharpness : kOtherSharpness;
}

}  // namespace

DrawScale AutoRenderScale(Size output) {
  const double width = std::min<double>(output.width, output.height * 16.0 / 9.0);
  const double height = std::min<double>(output.height, output.width * 9.0 / 16.0);
  const auto whole = [](double scale) {
    return std::clamp(static_cast<int>(std::ceil(scale - kAutoScaleSlack)), 1, kMaxRenderScale);
  };
  return {whole(width / kConsoleWidth), whole(height / kConsoleHeight)};
}

int FullHeight(Size output, double aspect) {
  return Picture(output, aspect).FullSize().height;
}

Size InternalResolution(Size output, double aspect, int height) {
  const Picture picture(output, aspect);
  if (height <= 0) return picture.FullSize();
  return picture.SizeAt(std::max(picture.smallest_scale(), height / kConsoleHeight));
}

std::vector<int> InternalHeightChoices(Size output, double aspect, int current) {
  const Picture picture(output, aspect);
  const int lowest =
      picture.SizeAt(std::max(picture.smallest_scale(), kSmallestOfferedScale)).height;
  const int full = picture.FullSize().height;

  std::vector<int> heights(kCommonHeights.begin(), kCommonHeights.end());
  heights.push_back(lowest);
  heights.push_back(current);
  std::erase_if(heights, [&](int height) { return height < lowest || height >= full; });
  std::ranges::sort(heights, std::greater());
  heights.erase(std::ranges::unique(heights).begin(), heights.end());
  heights.insert(heights.begin(), 0);
  return heights;
}

int InternalHeightForQuality(Size output, double aspect, UpscalingQuality quality) {
  const Picture picture(output, aspect);
  return std::max(Round(picture.FullSize().height / UpscalingFactor(quality)),
                  picture.SizeAt(picture.smallest_scale()).height);
}

Size SceneSize(Scaling scaling, Size output, double aspect, UpscalingQuality quality) {
  const Size full = Picture(output, aspect).FullSize();
  const double fraction = scaling == Scaling::kDlss && quality == kBalanced
                              ? kDlssBalancedFraction
                              : 1 / UpscalingFactor(quality);
  return {Round(full.width * fraction), Round(full.height * fraction)};
}

double UpscalingFactor(UpscalingQuality quality) {
  return kQualityFactors[static_cast<size_t>(quality)];
}

std::span<const UpscalingQuality> UpscalingQualityChoices(Scaling scaling) {
  if (IsSpatial(scaling)) return kSpatialQualities;
  if (IsTemporal(scaling)) return kTemporalQualities;
  return {};
}

UpscalingQuality ClampUpscalingQuality(Scaling scaling, UpscalingQuality quality) {
  // The two kinds of upscaler differ only in their best quality.
  const auto choices = UpscalingQualityChoices(scaling);
  return choices.empty() || std::ranges::count(choices, quality) > 0 ? quality : choices.front();
}

double SharpnessValue(Scaling scaling, Sharpness sharpness) {
  return SharpnessStepsOf(scaling)[static_cast<size_t>(sharpness)];
}

Sharpness NearestSharpnessIndex(Scaling scaling, double value) {
  if (value < 0) return IsSpatial(scaling) ? Sharpness::kMedium : Sharpness::kOff;
  const SharpnessSteps& steps = SharpnessStepsOf(scaling);
  const auto nearest =
      std::ranges::min_element(steps, {}, [&](double step) { return std::abs(step - value); });
  return static_cast<Sharpness>(nearest - steps.begin());
}

}  // namespace launcher
