// The 64-bit word that selects one translation of a shader: the draw state that is compiled into
// the host shader instead of being read from constants.
//
//   VertexModification vertex =
//   VertexModification::Unpack(translator.DefaultVertexModification(n)); vertex.interpolator_mask =
//   ...; shader.TranslationForModification(vertex.Pack());
//
// The words are stored in pipeline files, so no field may move.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/host_vertex_kind.h"

namespace qor::graphics {

using ShaderModification = uint64_t;

enum class DepthStencilMode : uint32_t {
  kDefault = 0,
  // Early fragment tests, unless the shader kills, writes depth or exports. No alpha test then.
  kEarlyTests = 1,
  // The depth is cut to the console's 24-bit float; the host's range 0 to 0.5 stands for 0 to 1.
  kDepth20e4Truncated = 2,
  kDepth20e4Rounded = 3,
};

inline constexpr uint32_t kMaxUserClipPlanes = 6;

// Packing cuts each field to its width.
struct VertexModification {
  uint32_t interpolator_mask = 0;
  // For kPointQuads, output the point coordinates instead.
  bool output_point_size = false;
  // Matters only to a shader that indexes registers relatively.
  uint32_t register_count = 0;
  uint32_t user_clip_plane_count = 0;
  // The user planes give cull distances instead of clip distances.
  bool user_clip_plane_cull = false;
  // A killed vertex is culled through one more cull distance instead of a W of NaN.
  bool vertex_kill_cull_distance = false;
  // For kPointQuads: measure the user planes at each corner, even when they cull / at all.
  bool point_corner_cull_distances = false;
  bool point_corner_clip_distances = false;
  HostVertexKind host_vertex_kind = HostVertexKind::kPlain;
  // 0 is equal spacing, anything else fractional-even.
  uint32_t tessellation_spacing = 0;

  ShaderModification Pack() const;
  static VertexModification Unpack(ShaderModification word);
};

struct PixelModification {
  uint32_t interpolator_mask = 0;
  uint32_t centroid_interpolator_mask = 0;
  uint32_t register_count = 0;
  // Register `param_gen_interpolator` receives the pixel's position, facing and point coordinates.
  bool param_gen_enabled = false;
  uint32_t param_gen_interpolator = 0;
  bool param_gen_point = false;
  DepthStencilMode depth_stencil_mode = DepthStencilMode::kDefault;

  ShaderModification Pack() const;
  static PixelModification Unpack(ShaderModification word);
};

namespace modification_layout {

// Each calls `visit(field, first bit, width)` for every field.
void VertexFields(auto& vertex, auto visit) {
  visit(vertex.interpolator_mask, 0, 16);
  visit(vertex.output_point_size, 16, 1);
  visit(vertex.register_count, 17, 8);
  visit(vertex.user_clip_plane_count, 25, 3);
  visit(vertex.user_clip_plane_cull, 28, 1);
  visit(vertex.vertex_kill_cull_distance, 29, 1);
  visit(vertex.point_corner_cull_distances, 30, 1);
  visit(vertex.point_corner_clip_distances, 31, 1);
  visit(vertex.host_vertex_kind, 32, 4);
  visit(vertex.tessellation_spacing, 36, 2);
}

void PixelFields(auto& pixel, auto visit) {
  visit(pixel.interpolator_mask, 0, 16);
  visit(pixel.centroid_interpolator_mask, 16, 16);
  visit(pixel.register_count, 32, 8);
  visit(pixel.param_gen_enabled, 40, 1);
  visit(pixel.param_gen_interpolator, 41, 4);
  visit(pixel.param_gen_point, 45, 1);
  visit(pixel.depth_stencil_mode, 46, 3);
}

inline auto PackInto(ShaderModification& word) {
  return [&word](auto field, int first_bit, int width) {
    word |= (static_cast<uint64_t>(field) & ((uint64_t{1} << width) - 1)) << first_bit;
  };
}

inline auto UnpackFrom(ShaderModification word) {
  return [word]<typename Field>(Field& field, int first_bit, int width) {
    field = static_cast<Field>((word >> first_bit) & ((uint64_t{1} << width) - 1));
  };
}

}  // namespace modification_layout

// Inline, because every draw packs both words.

inline ShaderModification VertexModification::Pack() const {
  ShaderModification word = 0;
  modification_layout::VertexFields(*this, modification_layout::PackInto(word));
  return word;
}

inline VertexModification VertexModification::Unpack(ShaderModification word) {
  VertexModification vertex;
  modification_layout::VertexFields(vertex, modification_layout::UnpackFrom(word));
  return vertex;
}

inline ShaderModification PixelModification::Pack() const {
  ShaderModification word = 0;
  modification_layout::PixelFields(*this, modification_layout::PackInto(word));
  return word;
}

inline PixelModification PixelModification::Unpack(ShaderModification word) {
  PixelModification pixel;
  modification_layout::PixelFields(pixel, modification_layout::UnpackFrom(word));
  return pixel;
}

}  // namespace qor::graphics
