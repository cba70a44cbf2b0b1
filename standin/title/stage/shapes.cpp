/*
 * Builds solids as lists of vertices and indices. Each shape ends up in AddFace, which adds four
 * vertices for a face and shares none between faces; Facet, and drawing the vertices as quads,
 * depend on those groups of four. Boxes are made of panels, cylinders and balls of turned
 * outlines.
 */
#include "standin/title/stage/shapes.h"

namespace sample::stage {

void Shapes::AddFace(const Matrix& place, std::array<Vertex, 4> corners) {
  // Two triangles, numbered before the vertices are added, while the size is still the first
  // corner's index. With 16 bits, indices reach no further than 65536 vertices.
  for (const int corner : {0, 1, 2, 0, 2, 3}) {
    indices.push_back(static_cast<uint16_t>(vertices.size() + corner));
  }
  for (Vertex corner : corners) {
    corner.position = place.Point(corner.position);
    corner.normal = Normalized(place.Direction(corner.normal));
    vertices.push_back(corner);
  }
}

void Shapes::AddPanel(const Matrix& place, uint32_t color, float repeat_u, float repeat_v) {
  constexpr Vec3 kToTheEye = {0, 0, -1};
  AddFace(place, {{{{-1, 1, 0}, kToTheEye, 0, 0, color},
                   {{1, 1, 0}, kToTheEye, repeat_u, 0, color},
                   {{1, -1, 0}, kToTheEye, repeat_u, repeat_v, color},
                   {{-1, -1, 0}, kToTheEye, 0, repeat_v, color}}});
}

void Shapes::AddBox(const Matrix& place, uint32_t color) {
  constexpr float kQuarter = kTurn / 4;
  for (const Matrix& side : {Matrix(), TurnAboutY(kQuarter), TurnAboutY(2 * kQuarter),
                             TurnAboutY(-kQuarter), TurnAboutX(kQuarter), TurnAboutX(-kQuarter)}) {
    // Moved to the front first, then turned: a quarter turn about y takes (0, 0, -1) to (-1, 0,
    // 0), the left side.
    AddPanel(place * side * Place({0, 0, -1}), color);
  }
}

void Shapes::AddTurned(const Matrix& place, std::span<const Outline> outline, uint32_t color,
                       int sides) {
  for (size_t ring = 0; ring + 1 < outline.size(); ++ring) {
    const Outline upper = outline[ring], lower = outline[ring + 1];
    const auto corner = [&](Outline point, int side) -> Vertex {
      const float angle = kTurn * static_cast<float>(side) / static_cast<float>(sides);
      const Vec3 outward = {std::sin(angle), 0, -std::cos(angle)};
      // The normal is square to the outline's slope: from {0, 1} to {1, 1} it points straight up.
      // Two equal points in a row would leave it zero.
      return {outward * point.radius + Vec3{0, point.height, 0},
              outward * (upper.height - lower.height) + Vec3{0, lower.radius - upper.radius, 0}, 0,
              0, color};
    };
    for (int side = 0; side < sides; ++side) {
      AddFace(place, {corner(upper, side), corner(upper, side + 1), corner(lower, side + 1),
                      corner(lower, side)});
    }
  }
}

void Shapes::AddCylinder(const Matrix& place, uint32_t color, int sides) {
  constexpr Outline kOutline[] = {{0, 1}, {1, 1}, {1, -1}, {0, -1}};
  AddTurned(place, kOutline, color, sides);
}

void Shapes::AddBall(const Matrix& place, uint32_t color, int sides) {
  std::vector<Outline> outline;
  // With 12 sides, seven points from 0 to 180 degrees. An odd number would stop short of the
  // bottom.
  for (int ring = 0; ring <= sides / 2; ++ring) {
    const float angle = kTurn * static_cast<float>(ring) / static_cast<float>(sides);
    outline.push_back({std::sin(angle), std::cos(angle)});
  }
  const size_t first = vertices.size();
  AddTurned(place, outline, color, sides);
  for (Vertex& vertex : std::span(vertices).subspan(first)) {
    // Straight out from the centre, so that the rings do not show as edges.
    vertex.normal = Normalized(vertex.position - place.Point({}));
  }
}

void Shapes::Facet(std::span<const uint32_t> colors) {
  for (size_t face = 0; face < vertices.size() / 4; ++face) {
    const std::span corners = std::span(vertices).subspan(face * 4, 4);
    const Vec3 normal = Normalized(corners[0].normal + corners[2].normal);
    const size_t scattered = face * face / 3 + face;  // Or the colours would form stripes.
    for (Vertex& corner : corners) {
      corner.normal = normal;
      corner.color = colors[scattered % colors.size()];
    }
  }
}

}  // namespace sample::stage
