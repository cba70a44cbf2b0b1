// What the register state at a draw means for a host renderer. These are pure functions of the
// register file; the viewport is in viewport.h.

#pragma once

#include <array>
#include <cstdint>

#include "qorlith-sdk/src/graphics/register_file.h"

namespace qor::graphics {
struct UcodeAnalysis;
}

namespace qor::graphics::draw_util {

// `polygonal`, here and below: the primitive type has faces that can be culled.
bool DrawCanRasterize(const RegisterFile& registers, bool polygonal);

// RB_DEPTHCONTROL without the tests that can have no effect.
reg::DepthControl EffectiveDepthControl(const RegisterFile& registers);

struct DepthBias {
  float scale = 0.0f;
  float offset = 0.0f;
};

// The host has one offset for both faces; the front's is preferred.
DepthBias PolygonOffset(const RegisterFile& registers, bool polygonal);

// False when the draw would give the same result without its pixel shader.
bool PixelShaderMatters(const UcodeAnalysis& pixel_shader, const RegisterFile& registers,
                        bool memory_export_counts);
// The registers that it reads.
inline constexpr std::array<uint32_t, 7> kPixelShaderMattersRegisters = {
    reg::RB_MODECONTROL, reg::RB_COLORCONTROL, reg::RB_COLOR_MASK, reg::RB_COLOR_INFO,
    reg::RB_COLOR1_INFO, reg::RB_COLOR2_INFO,  reg::RB_COLOR3_INFO};

// Whether the alpha that the shader writes to target 0 can remove samples.
bool CoverageDependsOnAlpha(reg::ColorControl control);

// RB_COLOR_MASK (four bits a target) for a shader that writes the targets of `written_targets` (one
// bit each). A target that is written at all has the components its format lacks set too, so that a
// host format with more components is written whole.
uint32_t EffectiveColorMask(const RegisterFile& registers, uint32_t written_targets);

struct PixelRect {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const PixelRect&) const = default;
};

// The window scissor within the screen scissor.
PixelRect ScissorRect(const RegisterFile& registers, bool clamp_to_surface_pitch);
// The registers that it reads.
inline constexpr std::array<uint32_t, 6> kScissorRegisters = {
    reg::PA_SC_WINDOW_SCISSOR_TL, reg::PA_SC_WINDOW_SCISSOR_BR, reg::PA_SC_SCREEN_SCISSOR_TL,
    reg::PA_SC_SCREEN_SCISSOR_BR, reg::PA_SC_WINDOW_OFFSET,     reg::RB_SURFACE_INFO};

// PA_SC_WINDOW_OFFSET if it applies to vertices, else (0, 0).
reg::WindowOffset VertexWindowOffset(const RegisterFile& registers);

}  // namespace qor::graphics::draw_util
