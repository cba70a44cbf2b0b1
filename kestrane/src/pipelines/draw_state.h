// From the guest's registers to the host's state for one draw: the targets that it uses, its
// pipeline key, and the two values that are set beside the pipeline.
//
//   const UsedTargets used = SelectTargets(targets, color_mask, depth_control);
//   if (!used.first) skip;
//   PipelineKey key = MakePipelineKey({registers, depth_control, polygonal}, used, topology,
//   features); key.vertex_shader = ...;
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kestrane/src/gpu/adapter.h"
#include "kestrane/src/gpu/context.h"
#include "kestrane/src/pipelines/pipeline_key.h"
#include "kestrane/src/resources/render_targets.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane {

struct GuestDrawState {
  const qor::graphics::RegisterFile& registers;
  qor::graphics::reg::DepthControl depth_control;  // draw_util::EffectiveDepthControl.
  bool polygonal = false;
};

// The targets that a draw writes or tests; the others are null.
struct UsedTargets {
  std::array<const RenderTarget*, gpu::kMaxColorTargets> colors{};
  const RenderTarget* depth = nullptr;
  // The lowest colour target, else the depth target. Null when the draw uses none.
  const RenderTarget* first = nullptr;
  uint32_t color_count = 0;  // Up to and including the last one used.
  uint32_t color_mask = 0;   // Four bits for each colour target.
};

// `targets` are the four colour targets and the depth target, any of them null. `color_mask` is
// draw_util::EffectiveColorMask, or 0 without a pixel shader.
UsedTargets SelectTargets(std::span<const RenderTarget* const, gpu::kMaxColorTargets + 1> targets,
                          uint32_t color_mask, qor::graphics::reg::DepthControl depth_control);

// Nothing for a type that the host cannot draw.
std::optional<gpu::Topology> HostTopology(qor::graphics::xenos::PrimitiveType host_type);

// All of the key but its two shaders. The draw must use a target. Of the registers it reads only
// kPipelineKeyRegisters.
PipelineKey MakePipelineKey(const GuestDrawState& draw, const UsedTargets& targets,
                            gpu::Topology topology, const gpu::Features& features);

inline constexpr std::array<uint32_t, 13> kPipelineKeyRegisters = {
    qor::graphics::reg::PA_CL_CLIP_CNTL,
    qor::graphics::reg::PA_SU_SC_MODE_CNTL,
    qor::graphics::reg::RB_STENCILREFMASK,
    qor::graphics::reg::RB_STENCILREFMASK_BF,
    qor::graphics::reg::PA_SU_POLY_OFFSET_FRONT_SCALE,
    qor::graphics::reg::PA_SU_POLY_OFFSET_FRONT_OFFSET,
    qor::graphics::reg::PA_SU_POLY_OFFSET_BACK_SCALE,
    qor::graphics::reg::PA_SU_POLY_OFFSET_BACK_OFFSET,
    qor::graphics::reg::RB_DEPTH_INFO,
    qor::graphics::reg::RB_BLENDCONTROL0,
    qor::graphics::reg::RB_BLENDCONTROL1,
    qor::graphics::reg::RB_BLENDCONTROL2,
    qor::graphics::reg::RB_BLENDCONTROL3};

// In place of alpha to coverage: every written target that does not blend gets alpha blending.
void BlendByAlpha(PipelineKey& key);

// The host has one reference and one pair of masks for both faces.
qor::graphics::reg::StencilRefMask StencilRefMaskOf(const GuestDrawState& draw);

// The guest's constant colour. The key cannot tell "constant alpha" from "constant colour", so a
// draw that weighs its colours by the alpha alone gets that in all four components.
gpu::Color BlendConstants(const qor::graphics::RegisterFile& registers, const PipelineKey& key);

}  // namespace kestrane
