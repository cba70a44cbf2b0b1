// Finds the camera's motion between two frames from the draws themselves. Every draw of the main
// view whose vertex constants hold a world-view-projection matrix, and that was matched to a draw
// of the frame before, gives the matrix that carries this frame's clip space to that frame's: the
// previous matrix times the inverse of the current one. Geometry that did not move gives the
// camera's motion; moving objects give others. The matrix with the most votes wins.
//
// Also the operations around the vote: finding and loading such a matrix among a draw's constants,
// inverting it, and measuring how far apart two reprojections put points on the screen.
//
// Matrices are 16 doubles, row by row, applied to column vectors (x, y, z, 1). Renderer thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kestrane/src/post/perspective.h"
#include "kestrane/src/renderer/draw/vertex_constants.h"

namespace kestrane {

class CameraVote {
 public:
  enum Layout : uint8_t { kRows = 0, kColumns = 1 };

  struct Candidate {
    Matrix reference;  // The reprojection that opened it.
    Matrix sum;        // Of every reprojection voted for it.
    uint32_t votes = 0;
    double largest = 0;  // The largest magnitude in `reference`, NaNs left out.
  };

  static constexpr size_t kMostCandidates = 16;

  // The list position of the first of four consecutive registers that hold a perspective
  // world-view-projection matrix, and their layout; false when there is none. The lowest position
  // wins, and at one position rows win over columns.
  static bool FindMatrix(std::span<const FloatConstant> values, std::span<const uint8_t> numbers,
                         uint32_t& first, Layout& layout);
  static Matrix LoadMatrix(std::span<const FloatConstant> values, uint32_t first, Layout layout);

  // Counts one draw, and returns its reprojection, good until the next Add or Reset; null when the
  // current matrix cannot be inverted, which counts nothing.
  const Matrix* Add(const Matrix& current, const Matrix& previous);
  // The candidate with the most votes (the first opened of equals): the mean of its votes. False,
  // leaving `matrix` as it is, when there is none; `votes` and `counted` are set either way.
  bool Winner(Matrix& matrix, uint32_t& votes, uint32_t& counted) const;
  void Reset();

 private:
  // An inversion, kept by the bits of the matrix inverted. A draw that stands still, with the
  // camera, carries the same matrix in both frames; its reprojection is kept with the inversion.
  struct Inversion {
    Matrix matrix{};
    Matrix inverse{};
    Matrix still{};  // The reprojection from `matrix` to itself, once asked for.
    double still_largest = 0;  // The largest magnitude in `still`, NaNs left out.
    bool invertible = false;
    bool has_still = false;
  };
  // As many inversions as a view keeps (about 1.6 MB); the draws after them invert anew.
  static constexpr size_t kMostKeptInversions = 4096;

  // The inversion of the matrix of this view's next Add that is not a repeat. A view whose camera
  // has not moved draws what the view before drew, in the same order, so each such Add is
  // answered by the inversion at its place in the views before when that is of the same matrix;
  // otherwise the new one takes that place. Read in order and in place, the kept inversions come
  // to the processor ahead of their use, and none is copied.
  Inversion& NextInversion(const Matrix& matrix);
  // A reprojection and its largest magnitude: from `previous` through `inversion`, or from the
  // inversion's own matrix to itself, which is kept with it.
  const Matrix& MovedReprojection(const Matrix& previous, const Inversion& inversion,
                                  double& largest);
  const Matrix& StillReprojection(Inversion& inversion, double& largest);

  std::vector<Candidate> candidates_;
  uint32_t counted_ = 0;
  // The matrices of the last Add that was not a repeat: `last_current_` points at the bits of its
  // inversion's matrix, which stay until the next such Add; `last_previous_` too when both were
  // the same, else at a copy.
  bool has_last_ = false;
  const Matrix* last_current_ = nullptr;
  const Matrix* last_previous_ = nullptr;
  Matrix last_previous_copy_{};
  int32_t last_candidate_ = -1;
  const Matrix* result_ = nullptr;  // Null when the last current matrix was singular.
  Matrix moved_result_{};           // A reprojection between two different matrices.
  // The inversions of this view and of the views before, by the places of this view's Adds: the
  // first `inverted_` are this view's.
  std::vector<Inversion> inversions_;
  size_t inverted_ = 0;
  Inversion unkept_;  // An inversion beyond those a view keeps.
};

// False when the matrix is singular: a pivot at or below 1e-12 of its largest element.
bool InvertMatrix(const Matrix& matrix, Matrix& inverse);
// The largest distance in pixels between where `a` and `b` put 45 sample points of clip space;
// `width` and `height` are the view's size in pixels.
double MaxReprojectionShift(const Matrix& a, const Matrix& b, double width, double height);
// No sample point lands more than `limit` pixels apart through `a` and `b`.
bool MatricesAgree(const Matrix& a, const Matrix& b, double width, double height, double limit);

}  // namespace kestrane
