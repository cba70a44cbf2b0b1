// Vectors and matrices. The eye is at the origin and looks along +z, with x to the right and y up.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace sample::stage {

inline constexpr float kTurn = 2 * std::numbers::pi_v<float>;

struct Vec3 {
  float x = 0, y = 0, z = 0;

  Vec3 operator+(Vec3 v) const { return {x + v.x, y + v.y, z + v.z}; }
  Vec3 operator-(Vec3 v) const { return {x - v.x, y - v.y, z - v.z}; }
  Vec3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
};

inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vec3 Normalized(Vec3 v) {
  return v * (1 / std::sqrt(Dot(v, v)));
}

// Row by row; it multiplies column vectors.
struct Matrix {
  std::array<float, 16> cells = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  Matrix operator*(const Matrix& right) const {
    Matrix product{{}};
    for (int cell = 0; cell < 16; ++cell) {
      for (int k = 0; k < 4; ++k) {
        product.cells[cell] += cells[cell / 4 * 4 + k] * right.cells[k * 4 + cell % 4];
      }
    }
    return product;
  }

  Vec3 Direction(Vec3 v) const {
    const auto row = [&](int first) {
      return Dot({cells[first], cells[first + 1], cells[first + 2]}, v);
    };
    return {row(0), row(4), row(8)};
  }
  Vec3 Point(Vec3 v) const { return Direction(v) + Vec3{cells[3], cells[7], cells[11]}; }
};

// Scales, then moves.
inline Matrix Place(Vec3 at, Vec3 scale = {1, 1, 1}) {
  return {{scale.x, 0, 0, at.x, 0, scale.y, 0, at.y, 0, 0, scale.z, at.z, 0, 0, 0, 1}};
}

inline Matrix TurnAboutX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}};
}

inline Matrix TurnAboutY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}};
}

// Swings between -1 and 1. Time is a double, so that a long run stays smooth.
inline float Wave(double seconds, double period, double phase = 0) {
  return static_cast<float>(std::sin((seconds / period + phase) * kTurn));
}

}  // namespace sample::stage
