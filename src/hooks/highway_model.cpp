/*
 * Works out a highway's new numbers so that a change of perspective or of length in time leaves
 * the bottom width as it was. The step rule is used in two ways: summed step by step to find what
 * share of the height some steps cover, and as a closed formula to find the new factor and
 * exponent. The widths are then fitted to the new height.
 */
#include "src/hooks/highway_model.h"

#include <algorithm>
#include <cmath>

namespace halvorn::mods {
namespace {

constexpr int kSteps = 1024;

// The share of a highway's length that its first `steps` steps cover.
double StepShare(const HighwayShape& shape, double steps) {
  // The last whole step is 1023 at most, so that 1024 steps are the 1023 before it and all of the
  // last, a share of 1.
  const int whole = std::clamp(static_cast<int>(std::floor(steps)), 0, kSteps - 1);
  double size = 1, total = 0, covered = 0;
  for (int step = 0; step < kSteps; ++step) {
    // A fraction covers that part of its step: 2.5 steps are two whole ones and half of the third.
    // A negative count, which a length below 1 leads to, goes on backwards at the size of the
    // first step and gives a negative share, which makes the height smaller.
    if (step == whole) covered = total + size * (steps - whole);
    total += size;
    size = std::pow(size * shape.perspective_factor, shape.perspective_exponent);
  }
  return covered / total;
}

double LastStepShare(const HighwayShape& shape) {
  return 1 - StepShare(shape, kSteps - 1);
}

}  // namespace

HighwayShape ReshapeHighway(const HighwayShape& shape, double perspective, double length) {
  // Step k has the size exp(growth x (exponent ^ k - 1)).
  const double exponent = shape.perspective_exponent;
  // The logarithm of the step rule is a linear recurrence, and this is its constant. It divides by
  // the exponent less 1, so an exponent of exactly 1 is not allowed.
  const double growth = std::log(shape.perspective_factor) * exponent / (exponent - 1);

  HighwayShape result = shape;
  // Raising the exponent to the length makes one new step span as many old ones: at length 2, ten
  // steps from the strike line match the old twenty. The power in the factor below compensates at
  // step 1024, so that the near end keeps its curve apart from the perspective ratio.
  result.perspective_exponent = std::pow(exponent, length);
  result.perspective_factor =
      std::exp(growth * perspective * std::pow(exponent, (1 - length) * kSteps) *
               (result.perspective_exponent - 1) / result.perspective_exponent);
  // The console's stretch of time keeps its height, and the rest is added beyond it.
  if (length != 1) result.height /= 1 - StepShare(result, kSteps * (1 - 1 / length));

  const double bottom = shape.bottom_width();
  // The square root of the size that the formula gives for step 1024. With a perspective of 1 its
  // power is 1, and the old top width stays.
  const double taper = std::exp(0.5 * (std::pow(exponent, kSteps) - 1) * growth);
  const double width_at_old_top =
      std::min(bottom, shape.top_width * std::pow(taper, 1 - perspective));
  // Carries the straight edge from the bottom through the old top on to the new height. If the
  // height has not changed, the first term is 0.
  result.top_width = (shape.height - result.height) * (bottom - width_at_old_top) / shape.height +
                     width_at_old_top;
  // Solves bottom_width() for the factor, so that the bottom stays the same. A top of 160 with 2.2
  // has a bottom of 512; a new top of 200 then needs 1.56.
  result.width_offset_factor = bottom / result.top_width - 1;
  // Keeps the product of the top width and the offset plus 1, as the line above does for the
  // bottom.
  result.whammy_width_offset =
      (shape.whammy_width_offset + 1) / (result.top_width / shape.top_width) - 1;
  return result;
}

double StrikeLineSpeed(const HighwayShape& shape, double perspective) {
  // Compares the last of the 1024 steps in both shapes, at an unchanged length. A perspective of 1
  // gives about 1.
  return LastStepShare(ReshapeHighway(shape, perspective, 1)) / LastStepShare(shape);
}

}  // namespace halvorn::mods
