/*
 * Translates guest register values into the pipeline key of a draw and the few values set beside
 * it. SelectTargets comes first and drops the targets that the draw neither writes nor tests;
 * MakePipelineKey then takes formats, sample count and scale from those that remain. Stencil,
 * culling and blend state without effect is left out of the key, so draws that differ only there
 * can share a pipeline. BlendByAlpha alters a key already made, and BlendConstants needs the key
 * to know which targets blend.
 */
#include "kestrane/src/pipelines/draw_state.h"

#include <algorithm>
#include <cmath>

#include "qorlith-sdk/src/graphics/util/draw.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using qor::graphics::RegisterFile;

constexpr uint32_t kMaskBitsPerTarget = 4;
// The guest gives the slope's factor in sixteenths of a pixel.
constexpr float kSlopeUnit = 1.0f / 16;

// Moves the target's four bits down to bit 0: for target 2 the mask shifts by 8 before the other
// bits are cut off.
uint8_t WriteMask(uint32_t color_mask, uint32_t target) {
  return color_mask >> (kMaskBitsPerTarget * target) & gpu::kColorMaskAll;
}

// The host lists comparisons and stencil operations in the guest's order, but from 1.
gpu::CompareFunc ToHost(xenos::CompareFunction function) {
  // The cast checks nothing, so a new order in either enum would change the comparisons without a
  // compile error.
  return static_cast<gpu::CompareFunc>(static_cast<uint32_t>(function) + 1);
}

gpu::StencilOp ToHost(xenos::StencilOp op) {
  return static_cast<gpu::StencilOp>(static_cast<uint32_t>(op) + 1);
}

gpu::BlendOp ToHost(xenos::BlendOp op) {
  using enum gpu::BlendOp;
  // The place in the array is the guest's number, so 4 is the reversed subtraction. Numbers from 5
  // up fall back to addition.
  constexpr std::array kByGuestOp = {kAdd, kSubtract, kMin, kMax, kReverseSubtract};
  const auto index = static_cast<size_t>(op);
  return index < kByGuestOp.size() ? kByGuestOp[index] : kAdd;
}

// One guest factor has two host forms, because the alpha equation takes the alpha variant: the
// guest's source colour is kSrcColor for colour but kSrcAlpha for alpha.
struct HostFactors {
  gpu::BlendFactor color = gpu::BlendFactor::kZero;
  gpu::BlendFactor alpha = gpu::BlendFactor::kZero;
};

// By the guest's five-bit field. The numbers that name no factor act as zero.
constexpr auto kHostFactors = [] {
  using Guest = xenos::BlendFactor;
  using enum gpu::BlendFactor;
  // Rows that are not set below keep the zero factors from the struct's defaults, the guest's own
  // zero among them.
  std::array<HostFactors, 32> table{};
  const auto row = [&](Guest guest, gpu::BlendFactor color, gpu::BlendFactor alpha) {
    table[static_cast<size_t>(guest)] = {color, alpha};
  };
  row(Guest::kOne, kOne, kOne);
  row(Guest::kSrcColor, kSrcColor, kSrcAlpha);
  row(Guest::kOneMinusSrcColor, kInvSrcColor, kInvSrcAlpha);
  row(Guest::kSrcAlpha, kSrcAlpha, kSrcAlpha);
  row(Guest::kOneMinusSrcAlpha, kInvSrcAlpha, kInvSrcAlpha);
  row(Guest::kDstColor, kDestColor, kDestAlpha);
  row(Guest::kOneMinusDstColor, kInvDestColor, kInvDestAlpha);
  row(Guest::kDstAlpha, kDestAlpha, kDestAlpha);
  row(Guest::kOneMinusDstAlpha, kInvDestAlpha, kInvDestAlpha);
  // Constant colour and constant alpha both become kConstant here. BlendConstants makes up for the
  // lost difference through the value of the constant.
  row(Guest::kConstantColor, kConstant, kConstant);
  row(Guest::kOneMinusConstantColor, kInvConstant, kInvConstant);
  row(Guest::kConstantAlpha, kConstant, kConstant);
  row(Guest::kOneMinusConstantAlpha, kInvConstant, kInvConstant);
  row(Guest::kSrcAlphaSaturate, kSrcAlphaSaturate, kSrcAlphaSaturate);
  return table;
}();

HostFactors ToHost(xenos::BlendFactor factor) {
  // The index has no range check; it relies on the field having five bits and the table 32 rows.
  return kHostFactors[static_cast<size_t>(factor)];
}

// Source times one plus destination times zero is the source itself, the same as no blending.
bool IsPlainCopy(gpu::BlendFactor src, gpu::BlendFactor dst, gpu::BlendOp op) {
  return src == gpu::BlendFactor::kOne && dst == gpu::BlendFactor::kZero &&
         op == gpu::BlendOp::kAdd;
}

PipelineKey::Blend MakeBlend(reg::BlendControl control, uint8_t write_mask) {
  const PipelineKey::Blend blend{.enable = 1,
                                 .src = ToHost(control.color_src).color,
                                 .dst = ToHost(control.color_dst).color,
                                 .op = ToHost(control.color_op),
                                 .src_alpha = ToHost(control.alpha_src).alpha,
                                 .dst_alpha = ToHost(control.alpha_dst).alpha,
                                 .op_alpha = ToHost(control.alpha_op),
                                 .write_mask = write_mask};
  // Colour and alpha must both be plain copies. Then only the write mask is kept, so a guest that
  // "blends" this way gets the same key as any other that copies.
  if (IsPlainCopy(blend.src, blend.dst, blend.op) &&
      IsPlainCopy(blend.src_alpha, blend.dst_alpha, blend.op_alpha)) {
    return {.write_mask = write_mask};
  }
  return blend;
}

// The host has one fill mode for both faces, and draws points as lines.
bool DrawsOutlines(reg::RasterMode mode) {
  // The fill types of the two faces count only in dual mode. A culled face has no say: with the
  // front culled and set to lines, and the back set to triangles, the draw stays filled.
  if (mode.polygon_mode != xenos::PolygonMode::kDual) return false;
  return (!mode.cull_front && mode.front_type < xenos::PolygonType::kTriangles) ||
         (!mode.cull_back && mode.back_type < xenos::PolygonType::kTriangles);
}

void SetRasterizer(PipelineKey& key, const GuestDrawState& draw, const gpu::Features& features) {
  // Set before the return below, since depth clipping also concerns points and lines. Clipping
  // stays on if the host cannot clamp depth, even when the guest turns it off.
  key.depth_clip = !(draw.registers.Get<reg::ClipControl>().clip_disable && features.depth_clamp);
  key.cull_mode = gpu::CullMode::kNone;
  // Points and lines have no faces, so culling, winding and fill mode must not tell their keys
  // apart.
  if (!draw.polygonal) return;
  const auto mode = draw.registers.Get<reg::RasterMode>();
  if (mode.cull_front) key.cull_mode = gpu::CullMode::kFront;
  if (mode.cull_back) key.cull_mode = gpu::CullMode::kBack;
  key.front_counter_clockwise = !mode.front_is_clockwise;
  // Without host support for wireframe the outlines are drawn filled.
  key.wireframe = features.wireframe && DrawsOutlines(mode);
}

void SetStencil(PipelineKey& key, const GuestDrawState& draw) {
  const reg::DepthControl control = draw.depth_control;
  key.stencil_enable = 1;
  key.stencil_front = {ToHost(control.stencil_fail), ToHost(control.stencil_depth_fail),
                       ToHost(control.stencil_pass), ToHost(control.stencil_function)};
  // The back face follows the front unless the guest gives it a state of its own; points and lines
  // count as front.
  key.stencil_back = key.stencil_front;
  if (draw.polygonal && control.backface_enable) {
    key.stencil_back = {ToHost(control.back_stencil_fail), ToHost(control.back_stencil_depth_fail),
                        ToHost(control.back_stencil_pass), ToHost(control.back_stencil_function)};
  }
  // Taken from the same function that gives the reference value, so masks and reference come from
  // one register.
  const reg::StencilRefMask masks = StencilRefMaskOf(draw);
  key.stencil_read_mask = masks.read_mask;
  key.stencil_write_mask = masks.write_mask;
}

// A depth offset in steps of the depth format, rounded away from zero.
int32_t DepthBiasSteps(float offset, xenos::DepthTargetFormat format) {
  constexpr float kUnormSteps = (1 << 24) - 1;
  // Between 0.5 and 1 the guest's float has three bits fewer than the host's.
  constexpr float kGuestFloatSteps = 1 << 21;
  // Three bits fewer make one guest step 2^3 host steps: an offset of 2^-21 is 1 guest step and
  // becomes 8.
  constexpr float kHostStepsPerGuestStep = 8;
  constexpr float kLargest = 0x7FFFFF80;  // The last float that is an int32_t.

  // A NaN has no integer value, and converting it would be undefined.
  if (std::isnan(offset)) return 0;
  // Rounding the magnitude up keeps a small offset from vanishing: 0.0000001 in D24S8 is about
  // 1.68 steps and becomes 2, and its negative becomes -2.
  const float steps = format == xenos::DepthTargetFormat::kD24S8
                          ? std::ceil(std::abs(offset) * kUnormSteps)
                          : std::ceil(std::abs(offset) * kGuestFloatSteps) * kHostStepsPerGuestStep;
  // The limit must come before the cast, because a float beyond the range of int32_t, infinity
  // included, has no defined conversion.
  return static_cast<int32_t>(std::copysign(std::min(steps, kLargest), offset));
}

void SetDepthStencil(PipelineKey& key, const GuestDrawState& draw, Scale scale) {
  const reg::DepthControl control = draw.depth_control;
  // With the depth test off the comparison stays at the kAlways that MakePipelineKey set
  // beforehand.
  if (control.depth_enable) {
    key.depth_enable = 1;
    key.depth_write = control.depth_write;
    key.depth_func = ToHost(control.depth_function);
  }
  if (control.stencil_enable) SetStencil(key, draw);
  const auto bias = qor::graphics::draw_util::PolygonOffset(draw.registers, draw.polygonal);
  key.depth_bias = DepthBiasSteps(bias.offset, draw.registers.Get<reg::DepthInfo>().format);
  // At a scale of 2 a guest pixel spans two host pixels, so depth changes half as much per host
  // pixel and the factor must double: a guest value of 16 becomes 1, then 2. If the axes differ,
  // the larger scale counts.
  key.slope_scaled_depth_bias = bias.scale * kSlopeUnit * std::max(scale.x, scale.y);
}

// Reads the guest's factors from the registers because the key has already merged the two
// constants. One use of the constant colour in a blending target makes it false, and so does no
// use of a constant at all. The alpha factors need no look, as the alpha equation takes the
// constant's alpha either way.
bool UsesOnlyConstantAlpha(const RegisterFile& registers, const PipelineKey& key) {
  using enum xenos::BlendFactor;
  bool uses_alpha = false;
  for (uint32_t i = 0; i < key.color_count; ++i) {
    if (!key.blend[i].enable) continue;
    const auto control = registers.Get<reg::BlendControl>(reg::kBlendControl[i]);
    for (const xenos::BlendFactor factor :
         std::array<xenos::BlendFactor, 2>{control.color_src, control.color_dst}) {
      if (factor == kConstantColor || factor == kOneMinusConstantColor) return false;
      uses_alpha |= factor == kConstantAlpha || factor == kOneMinusConstantAlpha;
    }
  }
  return uses_alpha;
}

}  // namespace

UsedTargets SelectTargets(std::span<const RenderTarget* const, gpu::kMaxColorTargets + 1> targets,
                          uint32_t color_mask, reg::DepthControl depth_control) {
  UsedTargets used;
  for (uint32_t i = 0; i < gpu::kMaxColorTargets; ++i) {
    const uint32_t write_mask = WriteMask(color_mask, i);
    if (!write_mask || !targets[i]) continue;
    used.colors[i] = targets[i];
    // The count includes gaps: with targets 0 and 2 in use it is 3 and `colors[1]` stays null, so
    // users of the array must test each entry.
    used.color_count = i + 1;
    used.color_mask |= write_mask << (kMaskBitsPerTarget * i);
    if (!used.first) used.first = targets[i];
  }
  // The depth target is the last of the span. A stencil test alone is enough to need it.
  if (depth_control.depth_enable || depth_control.stencil_enable) used.depth = targets.back();
  if (!used.first) used.first = used.depth;
  return used;
}

std::optional<gpu::Topology> HostTopology(xenos::PrimitiveType host_type) {
  switch (host_type) {
    case xenos::PrimitiveType::kPointList:
      return gpu::Topology::kPointList;
    case xenos::PrimitiveType::kLineList:
      return gpu::Topology::kLineList;
    case xenos::PrimitiveType::kLineStrip:
      return gpu::Topology::kLineStrip;
    case xenos::PrimitiveType::kTriangleList:
      return gpu::Topology::kTriangleList;
    case xenos::PrimitiveType::kTriangleStrip:
      return gpu::Topology::kTriangleStrip;
    // The caller has to convert or skip all other types.
    default:
      return std::nullopt;
  }
}

PipelineKey MakePipelineKey(const GuestDrawState& draw, const UsedTargets& targets,
                            gpu::Topology topology, const gpu::Features& features) {
  PipelineKey key;
  key.topology = topology;
  SetRasterizer(key, draw, features);

  key.depth_func = gpu::CompareFunc::kAlways;
  if (targets.depth) {
    key.depth_format = targets.depth->host_format;
    key.sample_count = targets.depth->sample_count;
    // `first` cannot be null here, as SelectTargets falls back to the depth target when there is
    // no colour target.
    SetDepthStencil(key, draw, targets.first->scale);
  }

  key.color_count = targets.color_count;
  for (uint32_t i = 0; i < targets.color_count; ++i) {
    const RenderTarget* target = targets.colors[i];
    if (!target) continue;
    key.color_formats[i] = target->host_format;
    // Replaces the count from the depth target, so all targets of a draw are taken to have the
    // same one.
    key.sample_count = target->sample_count;
    key.blend[i] = MakeBlend(draw.registers.Get<reg::BlendControl>(reg::kBlendControl[i]),
                             WriteMask(targets.color_mask, i));
  }
  return key;
}

void BlendByAlpha(PipelineKey& key) {
  for (PipelineKey::Blend& blend : key.blend) {
    // Targets that already blend keep the guest's factors.
    if (blend.enable || !blend.write_mask) continue;
    blend.enable = 1;
    // Alpha is weighted like colour: a source alpha of 0.5 over a stored 1 gives 0.5 * 0.5 + 1 *
    // 0.5 = 0.75.
    blend.src = blend.src_alpha = gpu::BlendFactor::kSrcAlpha;
    blend.dst = blend.dst_alpha = gpu::BlendFactor::kInvSrcAlpha;
    blend.op = blend.op_alpha = gpu::BlendOp::kAdd;
  }
}

reg::StencilRefMask StencilRefMaskOf(const GuestDrawState& draw) {
  // The back register is used only when front faces are culled and the back has its own state. If
  // both faces show, the front's values serve for both.
  const bool only_back_faces = draw.polygonal && draw.depth_control.backface_enable &&
                               draw.registers.Get<reg::RasterMode>().cull_front;
  return draw.registers.Get<reg::StencilRefMask>(only_back_faces ? reg::RB_STENCILREFMASK_BF
                                                                 : reg::RB_STENCILREFMASK);
}

gpu::Color BlendConstants(const RegisterFile& registers, const PipelineKey& key) {
  const float alpha = registers.Get<float>(reg::RB_BLEND_ALPHA);
  // With an alpha of 0.25 each component becomes 0.25, so kConstant weighs red, green and blue as
  // the guest's constant alpha would. The registers must be those that the key was made from.
  if (UsesOnlyConstantAlpha(registers, key)) return {alpha, alpha, alpha, alpha};
  return {registers.Get<float>(reg::RB_BLEND_RED), registers.Get<float>(reg::RB_BLEND_GREEN),
          registers.Get<float>(reg::RB_BLEND_BLUE), alpha};
}

}  // namespace kestrane
