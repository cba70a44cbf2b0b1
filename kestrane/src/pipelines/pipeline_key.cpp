/*
 * Checks, hashes and describes pipeline keys. DescribeKey turns a key into the description that
 * the device takes, and IsInRange tests the counts, formats and enumerations that would be copied
 * there. The two must stay in step: what DescribeKey passes on only under a condition, such as the
 * stencil faces, is checked only under that same condition. Neither changes the key or keeps any
 * state.
 */
#include "kestrane/src/pipelines/pipeline_key.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include "kestrane/src/gpu/format.h"

namespace kestrane {
namespace {

constexpr uint8_t kMaxSamples = 4;  // The console's.

// Every enumeration of the key counts from 1.
template <typename Enum>
bool IsUpTo(Enum value, Enum last) {
  // A field left at 0 fails here, and so does a value past the last enumerator.
  return value != Enum{} && value <= last;
}

bool IsTargetFormat(gpu::Format format, bool depth) {
  const gpu::FormatInfo& info = gpu::Describe(format);
  // kUnknown passes as "no target", for color and depth alike.
  return format == gpu::Format::kUnknown ||
         (info.format == format && info.block_size == 1 && info.has_depth == depth);
}

bool TargetsInRange(const PipelineKey& key) {
  // The color formats at and past color_count are checked too. Sample counts of 1, 2 and 4 pass; 0
  // and 3 are not a single bit, and 8 is over the limit.
  return key.color_count <= gpu::kMaxColorTargets && IsTargetFormat(key.depth_format, true) &&
         std::ranges::all_of(key.color_formats,
                             [](gpu::Format format) { return IsTargetFormat(format, false); }) &&
         std::has_single_bit(key.sample_count) && key.sample_count <= kMaxSamples;
}

bool StencilInRange(const PipelineKey::Stencil& face) {
  const auto is_op = [](gpu::StencilOp op) { return IsUpTo(op, gpu::StencilOp::kDecrementWrap); };
  return is_op(face.fail) && is_op(face.depth_fail) && is_op(face.pass) &&
         IsUpTo(face.func, gpu::CompareFunc::kAlways);
}

bool BlendInRange(const PipelineKey::Blend& blend) {
  // Checked even without blending, since DescribeBlend passes the mask on in both cases. The other
  // fields of a disabled blend are 0, which IsUpTo refuses, so they must not be tested.
  if (blend.write_mask > gpu::kColorMaskAll) return false;
  if (!blend.enable) return true;
  for (const gpu::BlendFactor factor : {blend.src, blend.dst, blend.src_alpha, blend.dst_alpha}) {
    if (!IsUpTo(factor, gpu::BlendFactor::kInvConstant)) return false;
  }
  return IsUpTo(blend.op, gpu::BlendOp::kMax) && IsUpTo(blend.op_alpha, gpu::BlendOp::kMax);
}

gpu::StencilFace DescribeStencil(const PipelineKey::Stencil& face) {
  return {face.fail, face.depth_fail, face.pass, face.func};
}

gpu::BlendState DescribeBlend(const PipelineKey::Blend& blend) {
  // Factors and operations keep the defaults of gpu::BlendState instead of the key's zeros.
  if (!blend.enable) return {.write_mask = blend.write_mask};
  return {true,           blend.src,       blend.dst, blend.op, blend.src_alpha, blend.dst_alpha,
          blend.op_alpha, blend.write_mask};
}

}  // namespace

size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
  // Covers the same bytes that operator== compares, so equal keys hash alike. The shader pointers
  // are among them, and a slope bias of -0.0 makes another key than 0.0.
  return XXH3_64bits(&key, sizeof key);
}

bool IsInRange(const PipelineKey& key) {
  if (key.stencil_enable &&
      !(StencilInRange(key.stencil_front) && StencilInRange(key.stencil_back))) {
    return false;
  }
  // These three reach the device whatever is disabled: a depth_func of 0 fails even when the depth
  // test is off.
  return TargetsInRange(key) && IsUpTo(key.topology, gpu::Topology::kLineStrip) &&
         IsUpTo(key.cull_mode, gpu::CullMode::kBack) &&
         IsUpTo(key.depth_func, gpu::CompareFunc::kAlways) &&
         std::ranges::all_of(key.blend, BlendInRange);
}

gpu::GraphicsPipelineDesc DescribeKey(const PipelineKey& key) {
  gpu::GraphicsPipelineDesc desc{
      .vertex_shader = key.vertex_shader,
      .pixel_shader = key.pixel_shader,
      .targets = {.depth = key.depth_format, .samples = key.sample_count},
      .topology = key.topology,
      .raster = {.cull_mode = key.cull_mode,
                 .front_counter_clockwise = key.front_counter_clockwise != 0,
                 .wireframe = key.wireframe != 0,
                 .depth_clip = key.depth_clip != 0,
                 .depth_bias = key.depth_bias,
                 .slope_scaled_depth_bias = key.slope_scaled_depth_bias},
      .depth_stencil = {.depth_test = key.depth_enable != 0,
                        .depth_write = key.depth_write != 0,
                        .depth_func = key.depth_func,
                        .stencil_test = key.stencil_enable != 0,
                        .stencil_read_mask = key.stencil_read_mask,
                        .stencil_write_mask = key.stencil_write_mask},
  };
  if (key.stencil_enable) {
    desc.depth_stencil.front = DescribeStencil(key.stencil_front);
    desc.depth_stencil.back = DescribeStencil(key.stencil_back);
  }
  for (uint32_t i = 0; i < gpu::kMaxColorTargets; ++i) {
    // Formats from color_count on stay at the description's default, while blend states are set
    // for every target.
    if (i < key.color_count) desc.targets.colors[i] = key.color_formats[i];
    desc.blend[i] = DescribeBlend(key.blend[i]);
  }
  return desc;
}

}  // namespace kestrane
