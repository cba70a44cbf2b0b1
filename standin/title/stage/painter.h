// The stage's three ways of drawing: into the shadow map, lit, and unlit with blending.
#pragma once

#include <span>

#include "standin/title/d3d/device.h"
#include "standin/title/stage/shapes.h"

namespace sample::stage {

// Shapes that lie in guest memory.
struct Mesh {
  Mesh(d3d::Device& device, const Shapes& shapes, d3d::Texture texture);

  d3d::VertexBuffer vertices;
  d3d::IndexBuffer indices;
  uint32_t index_count;
  d3d::Texture texture;
};

// A mesh somewhere in this frame.
struct Instance {
  const Mesh* mesh;
  Matrix place = {};
  d3d::Color tint = {1, 1, 1, 1};  // Alpha scales the glow.
};

// For light: what is drawn is added, as far as its alpha says.
inline constexpr auto kLightBlend =
    d3d::Blend(d3d::xenos::BlendFactor::kSrcAlpha, d3d::xenos::BlendFactor::kOne);

constexpr d3d::Color Tint(uint32_t rgb, float glow = 1) {
  return {(rgb >> 16) / 255.0f, (rgb >> 8 & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, glow};
}

// A coloured light without a shadow.
struct Lamp {
  Vec3 position;
  float reach;
  Vec3 color;
};

class Painter {
 public:
  explicit Painter(d3d::Device& device);

  // A pass of its own, which leaves its depth surface as the target.
  void DrawShadowMap(std::span<const Instance> casters);

  void SetView(const Matrix& projection, const std::array<Lamp, 2>& lamps);
  void DrawLit(std::span<const Instance> instances);
  // Quads that travel in the command buffer. They are tested against depth and do not write it.
  void DrawBlended(std::span<const Vertex> quads, d3d::Texture texture,
                   d3d::reg::BlendControl blend);

 private:
  void DrawMesh(const Mesh& mesh, const Matrix& to_clip_space);

  d3d::Device& device_;
  d3d::VertexShader shadow_vertex_shader_;
  d3d::VertexShader lit_vertex_shader_;
  d3d::PixelShader lit_pixel_shader_;
  d3d::VertexShader unlit_vertex_shader_;
  d3d::PixelShader unlit_pixel_shader_;
  d3d::Surface shadow_surface_;
  d3d::Texture shadow_map_;
  Matrix projection_;
};

}  // namespace sample::stage
