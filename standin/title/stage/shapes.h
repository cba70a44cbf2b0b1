// Triangles for the stage, put together from a few simple solids.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "standin/title/stage/geometry.h"

namespace sample::stage {

// As a vertex holds it. On a lit surface, alpha is how much it glows by itself.
constexpr uint32_t Rgba(uint32_t rgb, uint32_t alpha = 0) {
  return alpha << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
}
constexpr uint32_t Glowing(uint32_t rgb) {
  return Rgba(rgb, 0xFF);
}

struct Vertex {
  Vec3 position;
  Vec3 normal;
  float u = 0, v = 0;
  uint32_t color = 0;
};

// A point of the outline that a round solid is turned from.
struct Outline {
  float radius, height;
};

// Fronts are clockwise. Each solid is described before `place` is applied.
class Shapes {
 public:
  // Facing the eye, from -1 to 1 in x and y. The texture repeats so many times across and down.
  void AddPanel(const Matrix& place, uint32_t color, float repeat_u = 1, float repeat_v = 1);
  // From -1 to 1 on each axis.
  void AddBox(const Matrix& place, uint32_t color);
  // Turned about the y axis; the outline runs from the top down.
  void AddTurned(const Matrix& place, std::span<const Outline> outline, uint32_t color,
                 int sides = 24);
  // Of radius 1, from -1 to 1 in y.
  void AddCylinder(const Matrix& place, uint32_t color, int sides = 24);
  void AddBall(const Matrix& place, uint32_t color, int sides = 12);

  // Makes every face of four corners flat and gives it a colour of its own.
  void Facet(std::span<const uint32_t> colors);

  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;

 private:
  void AddFace(const Matrix& place, std::array<Vertex, 4> corners);
};

}  // namespace sample::stage
