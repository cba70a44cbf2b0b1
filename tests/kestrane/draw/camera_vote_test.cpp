// The camera vote and the matrix tests around it, on hand-made matrices.
#include "kestrane/src/renderer/draw/camera_vote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kestrane/src/post/perspective.h"

namespace {

using namespace kestrane;

// A left-handed perspective projection, row by row: depth 0 at `near`, 1 at `far`.
Matrix Projection(double near, double far, double tan_x = 1, double tan_y = 0.5625) {
  const double q = far / (far - near);
  return {1 / tan_x, 0, 0, 0, 0, 1 / tan_y, 0, 0, 0, 0, q, -near * q, 0, 0, 1, 0};
}

Matrix Translated(const Matrix& m, double x) {
  // m times a translation by x along the world's x axis.
  Matrix result = m;
  for (int row = 0; row < 4; ++row) result[row * 4 + 3] += m[row * 4] * x;
  return result;
}

std::vector<FloatConstant> Rows(const Matrix& m) {
  std::vector<FloatConstant> values;
  for (int row = 0; row < 4; ++row) {
    values.push_back({static_cast<float>(m[row * 4]), static_cast<float>(m[row * 4 + 1]),
                      static_cast<float>(m[row * 4 + 2]), static_cast<float>(m[row * 4 + 3])});
  }
  return values;
}

// previous × inverse(current), divided by its w, as the vote defines it.
Matrix Reprojection(const Matrix& current, const Matrix& previous) {
  Matrix inverse;
  EXPECT_TRUE(InvertMatrix(current, inverse));
  Matrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += previous[i * 4 + k] * inverse[k * 4 + j];
    }
  }
  if (std::abs(r[15]) > 1e-9) {
    const double w = r[15];
    for (double& value : r) value /= w;
  }
  return r;
}

TEST(CameraVoteTest, FindsAPerspectiveMatrixInConsecutiveRegistersAndLoadsIt) {
  const Matrix projection = Projection(1, 100);
  std::vector<FloatConstant> values = {{1, 2, 3, 4}};
  for (const FloatConstant& row : Rows(projection)) values.push_back(row);
  uint32_t first = 0;
  auto layout = CameraVote::kColumns;
  const std::vector<uint8_t> consecutive = {0, 4, 5, 6, 7};
  ASSERT_TRUE(CameraVote::FindMatrix(values, consecutive, first, layout));
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(layout, CameraVote::kRows);
  const Matrix loaded = CameraVote::LoadMatrix(values, first, layout);
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_NEAR(loaded[i], projection[i], 1e-6);

  const std::vector<uint8_t> gap = {0, 4, 5, 6, 8};
  EXPECT_FALSE(CameraVote::FindMatrix(values, gap, first, layout));
  EXPECT_FALSE(CameraVote::FindMatrix(std::span(values).first(3), consecutive, first, layout));

  // Transposed, it is found as columns.
  std::vector<FloatConstant> columns(4);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) columns[c][r] = values[1 + r][c];
  }
  const std::vector<uint8_t> numbers = {10, 11, 12, 13};
  ASSERT_TRUE(CameraVote::FindMatrix(columns, numbers, first, layout));
  EXPECT_EQ(layout, CameraVote::kColumns);
}

// 1.25 is exact in a float; 0.8 is not, and its float lies above it.
TEST(CameraVoteTest, TheDepthFactorMustLieStrictlyBetweenItsBounds) {
  for (const auto& [factor, found] : {std::pair{0.79, false}, {1.25, false}, {1.0, true},
                                      {0.81, true}, {1.24, true}}) {
    const Matrix m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, factor, -1, 0, 0, 1, 0};
    uint32_t first = 0;
    auto layout = CameraVote::kRows;
    EXPECT_EQ(CameraVote::FindMatrix(Rows(m), std::vector<uint8_t>{0, 1, 2, 3}, first, layout),
              found)
        << factor;
  }
}

TEST(CameraVoteTest, TheCameraMotionWinsOverAMovingObject) {
  const Matrix last = Projection(1, 100);
  const Matrix now = Translated(last, 0.5);  // The camera moved.
  CameraVote vote;
  for (int draw = 0; draw < 3; ++draw) {
    ASSERT_TRUE(vote.Add(Translated(now, draw), Translated(last, draw)));
  }
  ASSERT_TRUE(vote.Add(Translated(now, 7), Translated(last, 5)));  // It moved by itself.
  Matrix winner{};
  uint32_t votes = 0, counted = 0;
  ASSERT_TRUE(vote.Winner(winner, votes, counted));
  EXPECT_EQ(votes, 3u);
  EXPECT_EQ(counted, 4u);

  // The winner carries this frame's clip space to the last one's: by the camera's motion.
  EXPECT_TRUE(MatricesAgree(winner, Reprojection(now, last), 1280, 720, 0.01));
  EXPECT_GT(MaxReprojectionShift(winner, Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                 1280, 720),
            10);

  vote.Reset();
  EXPECT_FALSE(vote.Winner(winner, votes, counted));
  EXPECT_EQ(votes, 0u);
  EXPECT_EQ(counted, 0u);
}

TEST(CameraVoteTest, RepeatsAndSingularMatricesTakeTheShortcut) {
  CameraVote vote;
  const Matrix singular{};
  EXPECT_EQ(vote.Add(singular, singular), nullptr);
  EXPECT_EQ(vote.Add(singular, singular), nullptr);
  Matrix winner{};
  uint32_t votes = 0, counted = 0;
  EXPECT_FALSE(vote.Winner(winner, votes, counted));
  EXPECT_EQ(counted, 0u);

  const Matrix m = Projection(1, 50);
  const Matrix* first = vote.Add(m, m);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vote.Add(m, m), first);
  ASSERT_TRUE(vote.Winner(winner, votes, counted));
  EXPECT_EQ(votes, 2u);
  EXPECT_EQ(counted, 2u);
}

TEST(CameraVoteTest, MatricesSeenInEarlierViewsGiveExactlyTheirReprojections) {
  // More matrices than a view keeps inversions of; the third view draws them one place earlier.
  constexpr int kMatrices = 5000;
  const Matrix m = Projection(1, 100);
  Matrix negative_zero = m;
  negative_zero[1] = -0.0;
  const Matrix singular = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  CameraVote vote;
  for (int view = 0; view < 3; ++view) {
    const int start = view == 2 ? 1 : 0;
    for (int i = start; i < kMatrices; ++i) {
      const Matrix current = Translated(m, i * 0.25), previous = Translated(m, i * 0.25 + 1);
      const Matrix* result = vote.Add(current, previous);
      ASSERT_NE(result, nullptr);
      ASSERT_EQ(*result, Reprojection(current, previous)) << view << " " << i;
      // A matrix carried again unchanged: its reprojection to itself is near the identity, with
      // rounding of its own.
      Matrix same;
      for (int k = 0; k < 16; ++k) same[k] = std::sin(i * 16.0 + k) + (k % 5 == 0 ? 3 : 0);
      const Matrix* still = vote.Add(same, same);
      ASSERT_NE(still, nullptr);
      ASSERT_EQ(*still, Reprojection(same, same)) << view << " " << i;
      EXPECT_EQ(vote.Add(singular, m), nullptr);
    }
    for (const Matrix& current : {m, negative_zero, m}) {
      const Matrix* result = vote.Add(current, Translated(m, 3));
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(*result, Reprojection(current, Translated(m, 3)));
    }
    Matrix winner{};
    uint32_t votes = 0, counted = 0;
    vote.Winner(winner, votes, counted);
    EXPECT_EQ(counted, 2 * (kMatrices - start) + 3u);
    vote.Reset();
  }
}

TEST(CameraVoteTest, AStillDrawAndAMovedOneOfTheSameMatrixAreNoRepeatsOfEachOther) {
  const Matrix m = Projection(1, 100), moved = Translated(m, 1);
  CameraVote vote;
  // The second view is shorter than the first, the third longer: places the view before did not
  // reach keep what earlier views left there.
  for (const int draws : {6, 2, 8}) {
    for (int i = 0; i < draws; ++i) {
      const Matrix current = Translated(m, i);
      const Matrix previous = i % 2 ? Translated(moved, i) : current;
      const Matrix* result = vote.Add(current, previous);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(*result, Reprojection(current, previous)) << draws << " " << i;
    }
    for (const Matrix& previous : {m, moved, m, m}) {
      const Matrix* result = vote.Add(m, previous);
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(*result, Reprojection(m, previous));
    }
    Matrix winner{};
    uint32_t votes = 0, counted = 0;
    ASSERT_TRUE(vote.Winner(winner, votes, counted));
    EXPECT_EQ(counted, draws + 4u);
    vote.Reset();
  }
}

TEST(CameraVoteTest, ASeventeenthCandidateIsCountedButOpensNothing) {
  CameraVote vote;
  const Matrix m = Projection(1, 100);
  for (int i = 0; i <= static_cast<int>(CameraVote::kMostCandidates); ++i) {
    ASSERT_TRUE(vote.Add(Translated(m, 0), Translated(m, i + 1)));
  }
  Matrix winner{};
  uint32_t votes = 0, counted = 0;
  ASSERT_TRUE(vote.Winner(winner, votes, counted));
  EXPECT_EQ(votes, 1u);
  EXPECT_EQ(counted, CameraVote::kMostCandidates + 1);
}

TEST(CameraVoteTest, InvertsWithRowSwapsAndRefusesSingularMatrices) {
  const Matrix diagonal = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, -8, 0, 0, 0, 0, 0.5};
  Matrix inverse;
  ASSERT_TRUE(InvertMatrix(diagonal, inverse));
  EXPECT_EQ(inverse, (Matrix{0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, -0.125, 0, 0, 0, 0, 2}));

  // Each needs rows swapped: a zero or a smaller value on the diagonal.
  for (const Matrix& m :
       {Matrix{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        Matrix{1, 2, 3, 4, 5, 6, 7, 9, -2, 0, 4, 1, 3, -1, 0, 2}, Projection(1, 100)}) {
    ASSERT_TRUE(InvertMatrix(m, inverse));
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double product = 0;
        for (int k = 0; k < 4; ++k) product += m[i * 4 + k] * inverse[k * 4 + j];
        EXPECT_NEAR(product, i == j ? 1 : 0, 1e-12) << i << " " << j;
      }
    }
  }

  // Rank three, and a pivot far below the largest element.
  EXPECT_FALSE(InvertMatrix({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}, inverse));
  EXPECT_FALSE(InvertMatrix({1e13, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-1}, inverse));
}

TEST(CameraVoteTest, PointsBehindTheCameraDoNotCount) {
  const Matrix behind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1};
  EXPECT_EQ(MaxReprojectionShift(behind, behind, 1280, 720), 0);
  EXPECT_TRUE(MatricesAgree(behind, Projection(1, 10), 1280, 720, 0));
}

TEST(PerspectiveTest, ReadsTheCameraOfAProjection) {
  Perspective p;
  ASSERT_TRUE(ReadPerspective(Projection(0.5, 200, 1.2, 0.7), p));
  EXPECT_NEAR(p.near, 0.5, 1e-4);
  EXPECT_NEAR(p.far, 200, 1e-2);
  EXPECT_NEAR(p.tan_half_x, 1.2, 1e-5);
  EXPECT_NEAR(p.tan_half_y, 0.7, 1e-5);
  EXPECT_FALSE(p.reversed_depth);
  // Depth 0 is at the near plane, 1 at the far one.
  EXPECT_NEAR(p.depth_multiplier / p.depth_offset, 0.5, 1e-4);
  EXPECT_NEAR(p.depth_multiplier / (p.depth_offset - 1), 200, 0.1);

  // Reversed: depth 1 at the near plane.
  const Matrix reversed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5 / 99.5, 100 * 0.5 / 99.5, 0, 0, 1, 0};
  ASSERT_TRUE(ReadPerspective(reversed, p));
  EXPECT_TRUE(p.reversed_depth);
  EXPECT_NEAR(p.near, 0.5, 1e-3);

  // Infinitely far.
  ASSERT_TRUE(ReadPerspective({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.1, 0, 0, 1, 0}, p));
  EXPECT_EQ(p.far, std::numeric_limits<float>::max());
}

TEST(PerspectiveTest, RejectsWhatNoGameCameraIs) {
  Perspective p;
  const Matrix orthographic = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 1};
  EXPECT_FALSE(ReadPerspective(orthographic, p));
  EXPECT_FALSE(ReadPerspective(Projection(1e-5, 100), p));        // Near below 1e-4.
  EXPECT_FALSE(ReadPerspective(Projection(0.2, 0.5), p));         // Far below 1.
  EXPECT_FALSE(ReadPerspective(Projection(1, 3), p));             // Far below 4 near.
  EXPECT_FALSE(ReadPerspective(Projection(1, 100, 1, 0.03), p));  // Too narrow.
  EXPECT_FALSE(ReadPerspective(Projection(1, 100, 10, 1), p));    // Too wide for its height.
}

}  // namespace
