/*
 * Derives from the guest registers what a draw amounts to on the host: whether it can produce
 * pixels, which depth, bias and color state counts, and where its pixels may lie. The EDRAM mode
 * gates the depth control, the color mask and the need for a pixel shader, which come back empty
 * or false in modes that don't use them. PixelShaderMatters builds on EffectiveColorMask and
 * CoverageDependsOnAlpha. The register lists in the header name what PixelShaderMatters and
 * ScissorRect read and must grow with them.
 */
#include "qorlith-sdk/src/graphics/util/draw.h"

#include <algorithm>

#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"

namespace qor::graphics::draw_util {
namespace {

using xenos::EdramMode;

bool DrawsColor(const RegisterFile& registers) {
  return registers.Get<reg::ModeControl>().edram_mode == EdramMode::kColorDepth;
}

bool DrawsDepth(const RegisterFile& registers) {
  return DrawsColor(registers) ||
         registers.Get<reg::ModeControl>().edram_mode == EdramMode::kDepthOnly;
}

}  // namespace

bool DrawCanRasterize(const RegisterFile& registers, bool polygonal) {
  const auto mode = registers.Get<reg::RasterMode>();
  return DrawsDepth(registers) &&
         registers.Get<reg::ProgramControl>().vs_export_mode !=
             xenos::VertexExportMode::kMultipass &&
         registers.Get<reg::SurfaceInfo>().pitch != 0 &&
         !(polygonal && mode.cull_front && mode.cull_back);
}

// A depth test that passes everything and writes nothing is switched off; the other fields stay as
// the register has them.
reg::DepthControl EffectiveDepthControl(const RegisterFile& registers) {
  if (!DrawsDepth(registers)) return reg::DepthControl{};
  auto control = registers.Get<reg::DepthControl>();
  if (!control.depth_write && control.depth_function == xenos::CompareFunction::kAlways) {
    control.depth_enable = 0;
  }
  return control;
}

DepthBias PolygonOffset(const RegisterFile& registers, bool polygonal) {
  const auto mode = registers.Get<reg::RasterMode>();
  DepthBias bias;
  // Points and lines have no faces to cull, so they take the front registers under an enable bit
  // of their own.
  if (polygonal ? mode.front_offset_enable && !mode.cull_front
                : mode.point_line_offset_enable != 0) {
    bias = {registers.Get<float>(reg::PA_SU_POLY_OFFSET_FRONT_SCALE),
            registers.Get<float>(reg::PA_SU_POLY_OFFSET_FRONT_OFFSET)};
  }
  // The back is a fallback for a front that gave nothing, be it disabled, culled or zero. A front
  // of {0, 0} with a back of {1, 2} gives {1, 2}, but a front of {0, 0.5} stays.
  if (polygonal && mode.back_offset_enable && !mode.cull_back && bias.scale == 0.0f &&
      bias.offset == 0.0f) {
    bias = {registers.Get<float>(reg::PA_SU_POLY_OFFSET_BACK_SCALE),
            registers.Get<float>(reg::PA_SU_POLY_OFFSET_BACK_OFFSET)};
  }
  return bias;
}

bool CoverageDependsOnAlpha(reg::ColorControl control) {
  return control.alpha_to_mask_enable ||
         (control.alpha_test_enable && control.alpha_function != xenos::CompareFunction::kAlways);
}

bool PixelShaderMatters(const UcodeAnalysis& pixel_shader, const RegisterFile& registers,
                        bool memory_export_counts) {
  if (!DrawsColor(registers)) return false;
  // Killed pixels and shader-written depth change the depth result even if no color is written, so
  // this is asked before the color mask.
  if (pixel_shader.kills_pixels || pixel_shader.writes_depth) return true;
  if (memory_export_counts && pixel_shader.ExportsMemory()) return true;
  const bool writes_target_0 = pixel_shader.color_targets_written & 1;
  if (writes_target_0 && CoverageDependsOnAlpha(registers.Get<reg::ColorControl>())) return true;
  return EffectiveColorMask(registers, pixel_shader.color_targets_written) != 0;
}

uint32_t EffectiveColorMask(const RegisterFile& registers, uint32_t written_targets) {
  constexpr uint32_t kAllComponents = 0xF;
  if (!DrawsColor(registers)) return 0;
  uint32_t mask = 0;
  for (uint32_t target = 0; target < xenos::kColorTargetCount; ++target) {
    if (!(written_targets >> target & 1)) continue;
    const auto format = registers.Get<reg::ColorInfo>(reg::kColorInfo[target]).format;
    const uint32_t present = (1u << xenos::ComponentCount(format)) - 1;
    // Write bits for components that the format lacks don't count. For a two-component format in
    // target 1, register bits 0001 give 0001 | 1100 = 0xD, so 0xD0 in the mask; bits 0100 give
    // nothing.
    const uint32_t written = registers[reg::RB_COLOR_MASK] >> 4 * target & present;
    if (written != 0) mask |= (written | (kAllComponents & ~present)) << 4 * target;
  }
  return mask;
}

PixelRect ScissorRect(const RegisterFile& registers, bool clamp_to_surface_pitch) {
  const auto window_min = registers.Get<reg::WindowScissor>(reg::PA_SC_WINDOW_SCISSOR_TL);
  const auto window_max = registers.Get<reg::WindowScissor>(reg::PA_SC_WINDOW_SCISSOR_BR);
  const auto screen_min = registers.Get<reg::ScreenScissor>(reg::PA_SC_SCREEN_SCISSOR_TL);
  const auto screen_max = registers.Get<reg::ScreenScissor>(reg::PA_SC_SCREEN_SCISSOR_BR);
  const auto offset =
      window_min.window_offset_disable ? reg::WindowOffset{} : registers.Get<reg::WindowOffset>();

  // Signed, since a negative window offset can move edges below zero: a window from 100 to 200
  // with an offset of -120 becomes 0 to 80. The bound of 0 on left and top is what allows the
  // casts to unsigned at the end.
  int32_t left = std::max<int32_t>({window_min.x + offset.x, screen_min.x, 0});
  int32_t right = std::min<int32_t>(window_max.x + offset.x, screen_max.x);
  const int32_t top = std::max<int32_t>({window_min.y + offset.y, screen_min.y, 0});
  const int32_t bottom = std::min<int32_t>(window_max.y + offset.y, screen_max.y);
  if (clamp_to_surface_pitch) {
    const int32_t pitch = registers.Get<reg::SurfaceInfo>().pitch;
    // The left edge is cut too, so a scissor wholly beyond the pitch becomes an empty rectangle at
    // the pitch.
    left = std::min(left, pitch);
    right = std::min(right, pitch);
  }
  return {static_cast<uint32_t>(left), static_cast<uint32_t>(top),
          static_cast<uint32_t>(std::max(right - left, 0)),
          static_cast<uint32_t>(std::max(bottom - top, 0))};
}

reg::WindowOffset VertexWindowOffset(const RegisterFile& registers) {
  if (!registers.Get<reg::RasterMode>().vertex_window_offset_enable) return {};
  return registers.Get<reg::WindowOffset>();
}

}  // namespace qor::graphics::draw_util
