/*
 * Recovers a camera from the rows of its matrix. A rotation or translation ahead of the projection
 * keeps the lengths of the rows' first three values and the angles between them, so both kinds of
 * matrix are read alike. `perspective` is written after the last check, so a failed call leaves it
 * as it was.
 */
#include "kestrane/src/post/perspective.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrane {
namespace {

using Vector3 = std::array<double, 3>;

constexpr double kTiny = 1e-12;
constexpr double kLargestResidual = 1e-6;
constexpr double kLeastNear = 1e-4;
constexpr double kLeastFar = 1;
constexpr double kLeastDepthRange = 4;  // Far over near.
constexpr double kLeastTanY = 0.04, kMostTanY = 11.4;
constexpr double kLeastAspect = 0.25, kMostAspect = 8;

double Dot(const Vector3& a, const Vector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 Row(const Matrix& m, int row) {
  return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]};
}

}  // namespace

bool ReadPerspective(const Matrix& m, Perspective& perspective) {
  const Vector3 w = Row(m, 3), z = Row(m, 2), r0 = Row(m, 0), r1 = Row(m, 1);
  const double ww = Dot(w, w), r00 = Dot(r0, r0), r11 = Dot(r1, r1);
  // The negated comparisons also turn away NaN.
  if (!(ww > kTiny && r00 > kTiny && r11 > kTiny)) return false;

  // Clip z is taken as k * w + b, so stored depth is k + b / w. The residual is what remains of
  // the z row when it is not parallel to the w row.
  const double k = Dot(z, w) / ww;
  const double b = m[11] - m[15] * k;
  if (!std::isfinite(k) || !std::isfinite(b) || !(std::abs(b) >= kTiny)) return false;
  const Vector3 residual = {z[0] - k * w[0], z[1] - k * w[1], z[2] - k * w[2]};
  if (!(Dot(residual, residual) <= std::max(kTiny, Dot(z, z)) * kLargestResidual)) return false;

  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // View depth at stored depth 0; the next line has it at 1. With k = 1.25 and b = -1.25 they are
  // 1 and 5, not reversed.
  const double a = std::abs(k) < kTiny ? kInfinity : -b / k;
  const double c = std::abs(1 - k) < kTiny ? kInfinity : b / (1 - k);
  const double near = std::min(a, c), far = std::max(a, c);
  if (!(near > 0 && near < far && far >= kLeastFar && near >= kLeastNear &&
        far >= kLeastDepthRange * near)) {
    return false;
  }
  const double tan_x = std::sqrt(ww / r00), tan_y = std::sqrt(ww / r11);
  const double aspect = tan_x / tan_y;
  if (!(tan_y >= kLeastTanY && tan_y <= kMostTanY && aspect >= kLeastAspect &&
        aspect <= kMostAspect)) {
    return false;
  }
  constexpr float kLargest = std::numeric_limits<float>::max();
  perspective = {.depth_multiplier = static_cast<float>(-b),
                 .depth_offset = static_cast<float>(k),
                 .tan_half_x = static_cast<float>(tan_x),
                 .tan_half_y = static_cast<float>(tan_y),
                 .near = static_cast<float>(near),
                 .far = std::isinf(far) ? kLargest : static_cast<float>(std::min<double>(far, kLargest)),
                 .reversed_depth = c < a};
  return true;
}

}  // namespace kestrane
