/*
 * Reads from the registers which kind of primitive a draw has and how its shaders are to be
 * translated, and maps its viewport and scissor to the host target. ModificationsFor settles the
 * pixel shader first, because the vertex shader's outputs follow from what the pixel shader takes
 * in. TargetPlacement stands apart from that: its constructor fixes one scale and offset, which
 * both mappings then share.
 */
#include "kestrane/src/renderer/draw/draw_rules.h"

#include <algorithm>

namespace kestrane {
namespace {

namespace draw_util = qor::graphics::draw_util;
namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using qor::graphics::PixelModification;
using qor::graphics::RegisterFile;
using qor::graphics::Shader;
using qor::graphics::UcodeAnalysis;
using qor::graphics::VertexModification;
using xenos::PrimitiveType;

constexpr uint32_t kInterpolatorCount = 16;

PrimitiveType PrimitiveOf(const RegisterFile& registers) {
  return registers.Get<reg::DrawInitiator>().primitive_type;
}

// Patch primitives count as lines or polygons only while this holds; otherwise they are neither.
bool Tessellates(const RegisterFile& registers) {
  return registers.Get<reg::OutputPathControl>().path == xenos::OutputPath::kTessellation;
}

// 0 unless the shader indexes registers, so that the others have one translation for any count.
uint32_t RegisterCount(const UcodeAnalysis& shader, uint32_t highest_register) {
  if (!shader.dynamic_register_addressing) return 0;
  // The register names an index, hence the 1: a highest register of 9 and a bound of 12 give
  // max(10, 12) = 12.
  return std::max(highest_register + 1, shader.register_bound);
}

// Early tests settle depth before the shader runs, so the shader must not change depth, discard
// the pixel or write memory. Alpha can reject a pixel only through target 0: with targets written
// 0b10 the alpha rule is skipped, with 0b11 it applies.
bool AllowsEarlyTests(const UcodeAnalysis& shader, const RegisterFile& registers) {
  const bool writes_first_target = shader.color_targets_written & 1;
  return !shader.writes_depth && !shader.kills_pixels && !shader.ExportsMemory() &&
         !(writes_first_target &&
           draw_util::CoverageDependsOnAlpha(registers.Get<reg::ColorControl>()));
}

PixelModification PixelModificationFor(const RegisterFile& registers,
                                       const qor::graphics::SpirvShaderTranslator& translator,
                                       const Shader& shader, uint32_t interpolators_written) {
  const uint32_t register_count =
      RegisterCount(shader.analysis(), registers.Get<reg::ProgramControl>().ps_highest_register);
  auto pixel = PixelModification::Unpack(translator.DefaultPixelModification(register_count));
  uint32_t param_gen = Shader::kNoParamGen;
  // This call also sets param_gen. An interpolator must be both written and read: 0b0011 written
  // and 0b0110 read leave 0b0010.
  pixel.interpolator_mask = interpolators_written & shader.PixelInterpolatorMask(
                                                        registers[reg::SQ_PROGRAM_CNTL],
                                                        registers[reg::SQ_CONTEXT_MISC], param_gen);
  if (param_gen < kInterpolatorCount) {
    pixel.param_gen_enabled = true;
    pixel.param_gen_interpolator = param_gen;
    pixel.param_gen_point = DrawsPoints(registers);
  }
  pixel.depth_stencil_mode = AllowsEarlyTests(shader.analysis(), registers)
                                 ? qor::graphics::DepthStencilMode::kEarlyTests
                                 : qor::graphics::DepthStencilMode::kDefault;
  return pixel;
}

}  // namespace

bool DrawsPoints(const RegisterFile& registers) {
  return PrimitiveOf(registers) == PrimitiveType::kPointList;
}

bool DrawsLines(const RegisterFile& registers) {
  switch (PrimitiveOf(registers)) {
    case PrimitiveType::kLineList:
    case PrimitiveType::kLineStrip:
    case PrimitiveType::kLineLoop:
    case PrimitiveType::k2DLineStrip:
      return true;
    case PrimitiveType::kLinePatch:
      return Tessellates(registers);
    default:
      return false;
  }
}

bool DrawsPolygons(const RegisterFile& registers) {
  switch (PrimitiveOf(registers)) {
    case PrimitiveType::kTriangleList:
    case PrimitiveType::kTriangleFan:
    case PrimitiveType::kTriangleStrip:
    case PrimitiveType::kTriangleWithFlags:
    case PrimitiveType::kQuadList:
    case PrimitiveType::kQuadStrip:
    case PrimitiveType::kPolygon:
      return true;
    case PrimitiveType::kTrianglePatch:
    case PrimitiveType::kQuadPatch:
      return Tessellates(registers);
    default:
      return false;
  }
}

Modifications ModificationsFor(const RegisterFile& registers,
                               const qor::graphics::SpirvShaderTranslator& translator,
                               const Shader& vertex_shader,
                               qor::graphics::HostVertexKind vertex_kind,
                               const Shader* pixel_shader) {
  const UcodeAnalysis& analysis = vertex_shader.analysis();
  // Keeps its defaults without a pixel shader, and the vertex shader's mask below then takes the
  // default too.
  PixelModification pixel;
  if (pixel_shader) {
    pixel =
        PixelModificationFor(registers, translator, *pixel_shader, analysis.interpolators_written);
  }

  const uint32_t register_count =
      RegisterCount(analysis, registers.Get<reg::ProgramControl>().vs_highest_register);
  auto vertex =
      VertexModification::Unpack(translator.DefaultVertexModification(register_count, vertex_kind));
  // Both stages get the same mask, so the outputs of one match the inputs of the other.
  vertex.interpolator_mask = pixel.interpolator_mask;
  // Point quads pass the size on only if the pixel shader uses the generated parameters; otherwise
  // it takes a point list whose shader writes a size.
  vertex.output_point_size = vertex_kind == qor::graphics::HostVertexKind::kPointQuads
                                 ? pixel.param_gen_enabled
                                 : DrawsPoints(registers) && analysis.WritesPointSize();
  const uint32_t plane_mode = registers.Get<reg::ClipControl>().user_plane_mode;
  vertex.point_corner_cull_distances = plane_mode & 1;
  vertex.point_corner_clip_distances = plane_mode & 2;
  return {vertex.Pack(), pixel.Pack()};
}

// Widening uses the smaller scale on both axes and centres the picture. A 1280x720 target at
// scales 2 and 1.5 gets 1.5 for both and an x offset of 0.5 * 1280 / 2 = 320. The offsets need the
// old scale_, so it is replaced last.
TargetPlacement::TargetPlacement(const RenderTarget& target, bool widen) : scale_(target.scale) {
  if (!widen) return;
  const float smaller = std::min(scale_.x, scale_.y);
  offset_x_ = (scale_.x - smaller) * target.guest_width / 2;
  offset_y_ = (scale_.y - smaller) * target.guest_height / 2;
  scale_ = {smaller, smaller};
}

gpu::Viewport TargetPlacement::HostViewport(const draw_util::HostViewportParams& viewport) const {
  return {.x = viewport.x * scale_.x + offset_x_,
          .y = viewport.y * scale_.y + offset_y_,
          .width = viewport.width * scale_.x,
          .height = viewport.height * scale_.y,
          .min_depth = viewport.z_min,
          .max_depth = viewport.z_max};
}

gpu::Rect TargetPlacement::HostScissor(const draw_util::PixelRect& scissor) const {
  // Edges are rounded, not sizes, so that rectangles that touch in the game touch here. Nothing
  // here is negative, so the conversion's truncation rounds down.
  const auto edge = [](double guest, double scale, double offset) {
    return static_cast<int32_t>(guest * scale + offset + 0.5);
  };
  const int32_t left = edge(scissor.left, scale_.x, offset_x_);
  const int32_t top = edge(scissor.top, scale_.y, offset_y_);
  // At scale 1.5, spans 0-5 and 5-10 have edges 0, 8 and 15, so their sizes are 8 and 7. Rounding
  // each size would give 8 twice and overlap the next span.
  return {left, top, edge(scissor.left + scissor.width, scale_.x, offset_x_) - left,
          edge(scissor.top + scissor.height, scale_.y, offset_y_) - top};
}

}  // namespace kestrane
