#include "kestrane/src/renderer/draw/camera_vote.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrane {
namespace {

using Vector3 = std::array<double, 3>;

constexpr double kLeastLength = 1e-8;
// The depth row of a perspective projection is nearly its w row times this, when the far plane
// lies well beyond the near one.
constexpr double kLeastDepthFactor = 0.8;
constexpr double kMostDepthFactor = 1.25;
constexpr double kLargestResidual = 0.0025;
constexpr double kRelativeTolerance = 0.002;
constexpr double kLeastW = 1e-9;
constexpr double kSingular = 1e-12;

double Dot(const Vector3& a, const Vector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 Row(const Matrix& m, int row) {
  return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]};
}

bool IsPerspective(const Matrix& m) {
  const Vector3 u = Row(m, 3), z = Row(m, 2);
  const double uu = Dot(u, u);
  if (uu <= kLeastLength) return false;
  if (Dot(Row(m, 0), Row(m, 0)) <= kLeastLength || Dot(Row(m, 1), Row(m, 1)) <= kLeastLength) {
    return false;
  }
  const double k = Dot(z, u) / uu;
  if (!(k > kLeastDepthFactor && k < kMostDepthFactor)) return false;
  const Vector3 residual = {z[0] - k * u[0], z[1] - k * u[1], z[2] - k * u[2]};
  return Dot(residual, residual) <= kLargestResidual * uu;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  // Each element adds its four products in the order of k, whichever loop is innermost; with j
  // innermost, a row of the product is worked out at once.
  Matrix product{};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 4; ++j) product[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    }
  }
  return product;
}

// NaNs are left out: std::max keeps its first argument when the second is NaN.
double LargestMagnitude(const Matrix& m) {
  double largest = 0;
  for (const double value : m) largest = std::max(largest, std::abs(value));
  return largest;
}

// Whether `m` is within a relative tolerance of `reference`; the largest magnitudes of the two
// are given, as a vote compares one reprojection with many candidates.
bool Matches(const Matrix& reference, double reference_largest, const Matrix& m, double m_largest) {
  const double largest = std::max(reference_largest, m_largest);
  if (largest == 0) return true;
  const double tolerance = kRelativeTolerance * largest;
  for (size_t i = 0; i < m.size(); ++i) {
    if (!(std::abs(reference[i] - m[i]) <= tolerance)) return false;
  }
  return true;
}

// previous × inverse(current), divided by its w when that is not about 0.
Matrix Reprojection(const Matrix& previous, const Matrix& inverse) {
  Matrix reprojection = Multiply(previous, inverse);
  if (std::abs(reprojection[15]) > kLeastW) {
    const double w = reprojection[15];
    for (double& value : reprojection) value /= w;
  }
  return reprojection;
}

void AddTo(Matrix& sum, const Matrix& m) {
  for (size_t i = 0; i < m.size(); ++i) sum[i] += m[i];
}

// The rows of [matrix | identity] as elimination works on them, in the order of `order`: rows are
// swapped by their places there.
using EliminationRows = std::array<std::array<double, 8>, 4>;

// One step of the elimination, for the pivot in `column`: false when the matrix is singular, its
// pivot at or below `least`. Each step is a function of its own so that its loops have fixed
// bounds. The left half's columns up to this one are read no more, so only the rest is worked out.
template <int column>
inline bool Eliminate(EliminationRows& rows, std::array<int, 4>& order, double least) {
  int pivot = column;
  for (int r = column + 1; r < 4; ++r) {
    if (std::abs(rows[order[r]][column]) > std::abs(rows[order[pivot]][column])) pivot = r;
  }
  std::swap(order[pivot], order[column]);
  std::array<double, 8>& row = rows[order[column]];
  const double scale = row[column];
  if (!(std::abs(scale) > least)) return false;
  for (int c = column + 1; c < 8; ++c) row[c] /= scale;
  for (int r = 0; r < 4; ++r) {
    if (r == column) continue;
    std::array<double, 8>& other = rows[order[r]];
    const double factor = other[column];
    for (int c = column + 1; c < 8; ++c) other[c] -= factor * row[c];
  }
  return true;
}

using Point = std::array<double, 4>;

double Apply(const Matrix& m, int row, const Point& p) {
  return m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3] * p[3];
}

// Squared pixels between where `a` and `b` put `p`; negative when either puts it behind.
double SquaredShift(const Matrix& a, const Matrix& b, const Point& p, double width,
                    double height) {
  const double wa = Apply(a, 3, p), wb = Apply(b, 3, p);
  if (!(wa > kLeastW && wb > kLeastW)) return -1;
  const double dx = (Apply(a, 0, p) / wa - Apply(b, 0, p) / wb) * 0.5 * width;
  const double dy = (Apply(a, 1, p) / wa - Apply(b, 1, p) / wb) * 0.5 * height;
  return dx * dx + dy * dy;
}

}  // namespace

bool CameraVote::FindMatrix(std::span<const FloatConstant> values,
                            std::span<const uint8_t> numbers, uint32_t& first, Layout& layout) {
  const size_t count = std::min(values.size(), numbers.size());
  for (uint32_t i = 0; i + 4 <= count; ++i) {
    if (numbers[i] + 3 != numbers[i + 3]) continue;
    for (const Layout tried : {kRows, kColumns}) {
      if (IsPerspective(LoadMatrix(values, i, tried))) {
        first = i;
        layout = tried;
        return true;
      }
    }
  }
  return false;
}

Matrix CameraVote::LoadMatrix(std::span<const FloatConstant> values, uint32_t first,
                              Layout layout) {
  Matrix m;
  const std::span<const FloatConstant, 4> registers = values.subspan(first).first<4>();
  if (layout == kRows) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r * 4 + c] = registers[r][c];
    }
  } else {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r * 4 + c] = registers[c][r];
    }
  }
  return m;
}

const Matrix* CameraVote::Add(const Matrix& current, const Matrix& previous) {
  if (has_last_ && current == *last_current_ && previous == *last_previous_) {
    if (!result_) return nullptr;
    ++counted_;
    if (last_candidate_ >= 0) {
      Candidate& candidate = candidates_[last_candidate_];
      ++candidate.votes;
      AddTo(candidate.sum, *result_);
    }
    return result_;
  }
  Inversion& inversion = NextInversion(current);
  has_last_ = true;
  last_current_ = &inversion.matrix;
  result_ = nullptr;
  last_candidate_ = -1;
  // A draw that stands still carries the very same matrix in both frames: compared by bits, as
  // the kept inversions are.
  const bool still = std::memcmp(previous.data(), current.data(), sizeof(Matrix)) == 0;
  if (still) {
    last_previous_ = &inversion.matrix;
  } else {
    last_previous_copy_ = previous;
    last_previous_ = &last_previous_copy_;
  }
  if (!inversion.invertible) return nullptr;
  double largest = 0;
  result_ = still ? &StillReprojection(inversion, largest)
                  : &MovedReprojection(previous, inversion, largest);
  ++counted_;

  for (size_t i = 0; i < candidates_.size(); ++i) {
    if (!Matches(candidates_[i].reference, candidates_[i].largest, *result_, largest)) continue;
    ++candidates_[i].votes;
    AddTo(candidates_[i].sum, *result_);
    last_candidate_ = static_cast<int32_t>(i);
    return result_;
  }
  if (candidates_.size() < kMostCandidates) {
    candidates_.push_back({*result_, *result_, 1, largest});
    last_candidate_ = static_cast<int32_t>(candidates_.size() - 1);
  }
  return result_;
}

const Matrix& CameraVote::MovedReprojection(const Matrix& previous, const Inversion& inversion,
                                            double& largest) {
  moved_result_ = Reprojection(previous, inversion.inverse);
  largest = LargestMagnitude(moved_result_);
  return moved_result_;
}

const Matrix& CameraVote::StillReprojection(Inversion& inversion, double& largest) {
  if (!inversion.has_still) {
    inversion.still = Reprojection(inversion.matrix, inversion.inverse);
    inversion.still_largest = LargestMagnitude(inversion.still);
    inversion.has_still = true;
  }
  largest = inversion.still_largest;
  return inversion.still;
}

bool CameraVote::Winner(Matrix& matrix, uint32_t& votes, uint32_t& counted) const {
  counted = counted_;
  votes = 0;
  if (candidates_.empty()) return false;
  const Candidate* best = &candidates_.front();
  for (const Candidate& candidate : candidates_) {
    if (candidate.votes > best->votes) best = &candidate;
  }
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = best->sum[i] / best->votes;
  votes = best->votes;
  return true;
}

CameraVote::Inversion& CameraVote::NextInversion(const Matrix& matrix) {
  const size_t place = inverted_;
  Inversion* inversion = &unkept_;
  if (place < kMostKeptInversions) {
    ++inverted_;
    if (place == inversions_.size()) {
      inversion = &inversions_.emplace_back();
    } else {
      inversion = &inversions_[place];
      // By bits, not by value: a NaN must find its own entry, and -0 may invert otherwise than 0.
      if (std::memcmp(inversion->matrix.data(), matrix.data(), sizeof(Matrix)) == 0) {
        return *inversion;
      }
    }
  }
  inversion->matrix = matrix;
  inversion->invertible = InvertMatrix(matrix, inversion->inverse);
  inversion->has_still = false;
  return *inversion;
}

void CameraVote::Reset() {
  inverted_ = 0;
  candidates_.clear();
  counted_ = 0;
  has_last_ = false;
  result_ = nullptr;
}

bool InvertMatrix(const Matrix& matrix, Matrix& inverse) {
  // Gauss-Jordan elimination with partial pivoting, on [matrix | identity].
  EliminationRows rows{};
  double largest = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      rows[r][c] = matrix[r * 4 + c];
      largest = std::max(largest, std::abs(rows[r][c]));
    }
    rows[r][4 + r] = 1;
  }
  if (!(largest > 0)) return false;
  std::array<int, 4> order = {0, 1, 2, 3};
  const double least = kSingular * largest;
  if (!Eliminate<0>(rows, order, least) || !Eliminate<1>(rows, order, least) ||
      !Eliminate<2>(rows, order, least) || !Eliminate<3>(rows, order, least)) {
    return false;
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[r * 4 + c] = rows[order[r]][4 + c];
  }
  return true;
}

double MaxReprojectionShift(const Matrix& a, const Matrix& b, double width, double height) {
  double largest = 0;
  for (const double z : {0.5, 0.9, 0.99, 0.999, 0.9999}) {
    for (const double y : {-0.75, 0.0, 0.75}) {
      for (const double x : {-0.75, 0.0, 0.75}) {
        largest = std::max(largest, SquaredShift(a, b, {x, y, z, 1}, width, height));
      }
    }
  }
  return std::sqrt(largest);
}

bool MatricesAgree(const Matrix& a, const Matrix& b, double width, double height, double limit) {
  constexpr std::array<std::array<double, 2>, 5> kPlaces = {
      {{-0.75, -0.75}, {0.75, -0.75}, {0, 0}, {-0.75, 0.75}, {0.75, 0.75}}};
  for (const double z : {0.5, 0.99, 0.9999}) {
    for (const auto& [x, y] : kPlaces) {
      if (SquaredShift(a, b, {x, y, z, 1}, width, height) > limit * limit) return false;
    }
  }
  return true;
}

}  // namespace kestrane
