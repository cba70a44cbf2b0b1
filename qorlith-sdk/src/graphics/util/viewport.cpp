/*
 * Turns the guest's viewport registers into a whole-pixel host rectangle, a depth range and the
 * scale and offset that correct the vertex positions. HostViewport fits x and y separately in
 * guest pixels and multiplies the results by the resolution scale. Depth follows, since it fills
 * the third elements of the correction, and the float24 adjustment comes last because it works on
 * the finished range.
 */
#include "qorlith-sdk/src/graphics/util/viewport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/util/draw.h"

namespace qor::graphics::draw_util {
namespace {

// The console's largest surface; without clipping the viewport covers all of one.
constexpr uint32_t kUnclippedSize = 8192;

// Maps a normalised coordinate to guest units as value * scale + offset, so scale is half the
// extent and is negative on a mirrored axis.
struct GuestAxis {
  float scale;
  float offset;
};

// In guest pixels.
struct HostAxis {
  uint32_t start = 0;
  uint32_t size = 0;
  float ndc_scale = 1.0f;
  float ndc_offset = 0.0f;
};

// NaN becomes 0.
float ClampUpTo(float value, float limit) {
  // The order of the comparison matters: it is false for NaN, which keeps the casts to uint32_t in
  // FitAxis defined.
  return value > 0.0f ? std::min(value, limit) : 0.0f;
}

// Relies on each offset register directly following its scale register. A disabled part takes its
// identity value.
GuestAxis ReadAxis(const RegisterFile& registers, reg::Index scale_register, bool scale_enabled,
                   bool offset_enabled) {
  return {scale_enabled ? registers.Get<float>(scale_register) : 1.0f,
          offset_enabled ? registers.Get<float>(scale_register + 1) : 0.0f};
}

// With clipping, a scale of 320 and an offset of 320.5 span 0.5 to 640.5. Truncation gives start 0
// and size 640, and the lost half pixel returns as an ndc_offset of 2 * 0.5 / 640.
HostAxis FitAxis(GuestAxis guest, float window_offset, uint32_t limit, bool clipping) {
  const float centre = guest.offset + window_offset;
  HostAxis host;
  if (clipping) {
    const float half_size = std::abs(guest.scale);
    const auto last = static_cast<float>(limit);
    host.start = static_cast<uint32_t>(ClampUpTo(centre - half_size, last));
    const auto end = static_cast<uint32_t>(ClampUpTo(centre + half_size, last));
    // The max keeps the unsigned subtraction from wrapping.
    host.size = std::max(end, host.start) - host.start;
  } else {
    host.size = std::min(limit, kUnclippedSize);
  }
  // An empty axis keeps the identity correction, which avoids a division by zero.
  if (host.size != 0) {
    const auto size = static_cast<float>(host.size);
    // Uses the signed scale, so mirroring survives here although the size came from its absolute
    // value.
    host.ndc_scale = 2.0f * guest.scale / size;
    host.ndc_offset = 2.0f * (centre - (static_cast<float>(host.start) + size * 0.5f)) / size;
  }
  return host;
}

void FitDepth(GuestAxis guest, reg::ClipControl clip, const HostViewportOptions& options,
              HostViewportParams& viewport) {
  float& scale = viewport.ndc_scale[2];
  float& offset = viewport.ndc_offset[2];
  // Without clipping the shader applies the guest's depth transform itself, and the range stays at
  // 0 to 1.
  if (clip.clip_disable) {
    scale = guest.scale;
    offset = guest.offset;
    return;
  }
  scale = clip.d3d_clip_space ? 1.0f : 0.5f;
  offset = clip.d3d_clip_space ? 0.0f : 0.5f;
  // The host would clamp the shader's depth to a narrower range.
  if (options.pixel_shader_writes_depth) return;

  viewport.z_min = ClampUpTo(clip.d3d_clip_space ? guest.offset : guest.offset - guest.scale, 1.0f);
  viewport.z_max = ClampUpTo(guest.offset + guest.scale, 1.0f);
  // Swapping the ends and flipping the shader's depth cancel out: for a range of 1 to 0, a depth
  // of 0.25 becomes 0.75 in a range of 0 to 1, the same result.
  if (!options.allow_reversed_depth && viewport.z_min > viewport.z_max) {
    std::swap(viewport.z_min, viewport.z_max);
    scale = -scale;
    offset = 1.0f - offset;
  }
}

float ToFloat24Range(float depth, const HostViewportOptions& options) {
  if (options.convert_depth_to_float24)
    depth = Unpack20e4(Pack20e4(depth, /*round_to_nearest_even=*/true));
  return options.float24_in_0_to_1 ? depth * 0.5f : depth;
}

}  // namespace

HostViewportParams HostViewport(const RegisterFile& registers, const HostViewportOptions& options) {
  // A register newly read here belongs in kHostViewportRegisters too.
  const auto control = registers.Get<reg::ViewportControl>();
  const auto clip = registers.Get<reg::ClipControl>();
  const reg::WindowOffset window = VertexWindowOffset(registers);
  const bool integer_centres =
      registers.Get<reg::VertexControl>().pixel_center == xenos::PixelCenter::kInteger;
  const float half_pixel = integer_centres && HalfPixelOffsetFlag() ? 0.5f : 0.0f;

  // The limit is divided by the scale, rounding down, so that multiplying back cannot exceed it:
  // 4097 at scale 2 allows 2048 guest pixels, or 4096 on the host.
  const HostAxis x = FitAxis(
      ReadAxis(registers, reg::PA_CL_VPORT_XSCALE, control.x_scale_enable, control.x_offset_enable),
      static_cast<float>(window.x) + half_pixel, options.x_limit / options.scale_x,
      !clip.clip_disable);
  const HostAxis y = FitAxis(
      ReadAxis(registers, reg::PA_CL_VPORT_YSCALE, control.y_scale_enable, control.y_offset_enable),
      static_cast<float>(window.y) + half_pixel, options.y_limit / options.scale_y,
      !clip.clip_disable);
  const float y_direction = options.origin_bottom_left ? -1.0f : 1.0f;
  HostViewportParams viewport{.x = x.start * options.scale_x,
                              .y = y.start * options.scale_y,
                              .width = x.size * options.scale_x,
                              .height = y.size * options.scale_y,
                              .ndc_scale = {x.ndc_scale, y.ndc_scale * y_direction},
                              .ndc_offset = {x.ndc_offset, y.ndc_offset * y_direction}};

  FitDepth(
      ReadAxis(registers, reg::PA_CL_VPORT_ZSCALE, control.z_scale_enable, control.z_offset_enable),
      clip, options, viewport);
  if (options.depth_control.depth_enable &&
      registers.Get<reg::DepthInfo>().format == xenos::DepthTargetFormat::kD24FS8) {
    viewport.z_min = ToFloat24Range(viewport.z_min, options);
    viewport.z_max = ToFloat24Range(viewport.z_max, options);
  }
  return viewport;
}

}  // namespace qor::graphics::draw_util
