// The host viewport of a draw. A guest viewport may be fractional, mirrored or larger than any host
// allows, so the host's is a whole number of pixels within the limits and the vertex shader makes
// up the difference.

#pragma once

#include <array>
#include <cstdint>

#include "qorlith-sdk/src/graphics/register_file.h"

namespace qor::graphics::draw_util {

struct HostViewportOptions {
  uint32_t scale_x = 1;  // Host pixels for each guest pixel.
  uint32_t scale_y = 1;
  bool origin_bottom_left = false;
  uint32_t x_limit = 0;  // In host pixels.
  uint32_t y_limit = 0;
  bool allow_reversed_depth = false;     // The host takes z_min above z_max.
  reg::DepthControl depth_control = {};  // From EffectiveDepthControl.
  // For float depth buffers: round the range to 24 bits; halve it, to fit 0..2 into 0..1.
  bool convert_depth_to_float24 = false;
  bool float24_in_0_to_1 = false;
  bool pixel_shader_writes_depth = false;
};

struct HostViewportParams {
  // In host pixels. Without a width or a height there is nothing to draw.
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float z_min = 0.0f;
  float z_max = 1.0f;
  // host = guest * scale + offset, in normalised device coordinates.
  std::array<float, 3> ndc_scale{};
  std::array<float, 3> ndc_offset{};
};

HostViewportParams HostViewport(const RegisterFile& registers, const HostViewportOptions& options);

// The registers that HostViewport reads; it also reads HalfPixelOffsetFlag.
inline constexpr std::array<uint32_t, 12> kHostViewportRegisters = {
    reg::PA_CL_VTE_CNTL,      reg::PA_CL_CLIP_CNTL,     reg::PA_SU_SC_MODE_CNTL,
    reg::PA_SC_WINDOW_OFFSET, reg::PA_SU_VTX_CNTL,      reg::PA_CL_VPORT_XSCALE,
    reg::PA_CL_VPORT_XOFFSET, reg::PA_CL_VPORT_YSCALE,  reg::PA_CL_VPORT_YOFFSET,
    reg::PA_CL_VPORT_ZSCALE,  reg::PA_CL_VPORT_ZOFFSET, reg::RB_DEPTH_INFO};

}  // namespace qor::graphics::draw_util
