/*
 * Sets the GPU's state for three kinds of drawing and issues the draws. A frame has an order:
 * DrawShadowMap fills the depth map as the key light sees it, the caller sets its own targets and
 * viewport again, SetView stores the projection and loads the light constants, and DrawLit and
 * DrawBlended follow. Those two set the shaders, depth, culling and blending that they need, so
 * they can be mixed freely after SetView.
 */
#include "standin/title/stage/painter.h"

#include <string>

#include "standin/title/shader_sources.h"

namespace sample::stage {
namespace {

using namespace shader_sources;

// The shaders of shader_sources.h name these numbers too.
enum VertexConstant : uint32_t { kToClipSpace = 0, kToWorld = 4, kToShadowMap = 8, kTint = 12 };
enum PixelConstant : uint32_t {
  kKeyDirection = 0,
  kKeyLightColor = 1,
  kAmbientLight = 2,
  kLiterals = 3,  // The weight of one shadow sample, and 1.
  kLamps = 4,     // Two for each: its position and 1 / reach^2, then its colour.
};
enum Sampler : uint32_t { kSurfaceSampler = 0, kShadowSampler = 1 };

// Position, normal, two texture coordinates and a packed colour: 3 + 3 + 2 + 1 words, without
// padding.
static_assert(sizeof(Vertex) == 9 * sizeof(uint32_t));

constexpr uint32_t kShadowMapSize = 1024;
constexpr int kShadowSamples = 4;
// In the map's depth, which spans 68 units of the stage, so about 0.27 units. Without it, lit
// surfaces would cast shadows on themselves.
constexpr float kShadowBias = 0.004f;

// The key light is far away, in front of the stage, high and to the left. Its shadows fall inside
// a cube round the stage.
constexpr Vec3 kTowardKeyLight = {-0.35f, 0.7f, -0.62f};
constexpr Vec3 kKeyColor = {0.62f, 0.55f, 0.47f};
constexpr Vec3 kAmbientColor = {0.1f, 0.1f, 0.17f};
constexpr Vec3 kShadowCentre = {0, 0, 26};
constexpr float kShadowReach = 34;

// From the world to the light's clip space, read from right to left: the centre moves to the
// origin, the axes turn to the light's, and the cube is scaled to -1 to 1 across and 0 to 1 in
// depth. At -34 along the light, 0.5 - 34 / 68 gives 0.
Matrix KeyLightView() {
  const Vec3 forward = Normalized(kTowardKeyLight) * -1;
  // The light must not stand straight overhead, where this cross product would be zero and could
  // not be normalized.
  const Vec3 right = Normalized(Cross({0, 1, 0}, forward));
  const Vec3 up = Cross(forward, right);
  const Matrix turn = {{right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y,
                        forward.z, 0, 0, 0, 0, 1}};
  constexpr float kScale = 1 / kShadowReach;
  return Place({0, 0, 0.5f}, {kScale, kScale, kScale / 2}) * turn * Place(kShadowCentre * -1);
}

}  // namespace

Mesh::Mesh(d3d::Device& device, const Shapes& shapes, d3d::Texture texture)
    : vertices(device.CreateVertexBuffer(shapes.vertices)),
      indices(device.CreateIndexBuffer(shapes.indices)),
      index_count(static_cast<uint32_t>(shapes.indices.size())),
      texture(texture) {}

Painter::Painter(d3d::Device& device)
    : device_(device),
      shadow_vertex_shader_(device.CreateVertexShader(Assembled(kPositionSource))),
      lit_vertex_shader_(device.CreateVertexShader(Assembled(kPositionSource, kLitOutputsSource))),
      lit_pixel_shader_(device.CreatePixelShader(Assembled(kLitPixelSource))),
      unlit_vertex_shader_(
          device.CreateVertexShader(Assembled(kPositionSource, kUnlitOutputsSource))),
      unlit_pixel_shader_(device.CreatePixelShader(Assembled(kUnlitPixelSource))),
      shadow_surface_(device.CreateDepthStencil(
          {.width = kShadowMapSize, .height = kShadowMapSize, .edram_base = 0})),
      shadow_map_(device.CreateTexture({.width = kShadowMapSize,
                                        .height = kShadowMapSize,
                                        .format = d3d::xenos::TextureFormat::k_24_8,
                                        .filter = d3d::xenos::TextureFilter::kPoint})) {}

void Painter::DrawMesh(const Mesh& mesh, const Matrix& to_clip_space) {
  device_.SetVertexConstants(kToClipSpace, to_clip_space.cells);
  device_.SetVertices(mesh.vertices);
  device_.SetIndices(mesh.indices);
  device_.DrawIndexed(d3d::Primitive::kTriangleList, mesh.index_count);
}

void Painter::DrawShadowMap(std::span<const Instance> casters) {
  // No colour target and no pixel shader: depth is all that this pass keeps.
  device_.SetTargets({}, shadow_surface_);
  device_.SetViewport({0, 0, kShadowMapSize, kShadowMapSize});
  device_.Clear({}, d3d::kClearDepth | d3d::kClearStencil);
  device_.SetShaders(shadow_vertex_shader_, {});
  device_.Set(d3d::kDepthTest);
  device_.Set(d3d::kCullBackFaces);
  const Matrix view = KeyLightView();
  for (const Instance& caster : casters) DrawMesh(*caster.mesh, view * caster.place);
  // Shaders cannot sample EDRAM, so the depth is copied to a texture for the lit pass.
  device_.Resolve(shadow_map_, {.flags = d3d::kResolveDepth});
}

void Painter::SetView(const Matrix& projection, const std::array<Lamp, 2>& lamps) {
  projection_ = projection;
  // Texture rows run downwards, so y is flipped: (-1, 1) in clip space becomes (0, 0).
  const Matrix clip_to_texture = Place({0.5f, 0.5f, -kShadowBias}, {0.5f, -0.5f, 1});
  device_.SetVertexConstants(kToShadowMap, (clip_to_texture * KeyLightView()).cells);
  device_.SetTexture(kShadowSampler, shadow_map_);

  const auto set = [&](uint32_t constant, Vec3 v, float w = 0) {
    device_.SetPixelConstants(constant, {v.x, v.y, v.z, w});
  };
  set(kKeyDirection, Normalized(kTowardKeyLight));
  set(kKeyLightColor, kKeyColor);
  set(kAmbientLight, kAmbientColor);
  set(kLiterals, {1.0f / kShadowSamples, 1});
  // Two lamps fill constants 4 to 7. A reach of 10 is stored as 0.01; a reach of 0 would divide by
  // zero.
  uint32_t next = kLamps;
  for (const Lamp& lamp : lamps) {
    set(next++, lamp.position, 1 / (lamp.reach * lamp.reach));
    set(next++, lamp.color);
  }
}

void Painter::DrawLit(std::span<const Instance> instances) {
  device_.SetShaders(lit_vertex_shader_, lit_pixel_shader_);
  device_.Set(d3d::kDepthTest);
  device_.Set(d3d::kCullBackFaces);
  // An earlier DrawBlended may have left its blending on.
  device_.Set(d3d::kOpaque);
  for (const Instance& instance : instances) {
    device_.SetTexture(kSurfaceSampler, instance.mesh->texture);
    device_.SetVertexConstants(kToWorld, instance.place.cells);
    device_.SetVertexConstants(kTint, instance.tint);
    DrawMesh(*instance.mesh, projection_ * instance.place);
  }
}

void Painter::DrawBlended(std::span<const Vertex> quads, d3d::Texture texture,
                          d3d::reg::BlendControl blend) {
  if (quads.empty()) return;
  device_.SetShaders(unlit_vertex_shader_, unlit_pixel_shader_);
  device_.Set(d3d::kDepthTestWithoutWrite);
  device_.Set(d3d::kNoCulling);
  device_.Set(blend);
  device_.SetTexture(kSurfaceSampler, texture);
  // The corners are already in world space, so no place matrix comes in.
  device_.SetVertexConstants(kToClipSpace, projection_.cells);
  device_.DrawUP(d3d::Primitive::kQuadList, quads);
}

}  // namespace sample::stage
