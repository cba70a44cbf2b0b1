// What the registers say about a draw's primitives, shader translations and place in its target.
// These are pure functions.
#pragma once

#include <array>
#include <cstdint>

#include "kestrane/src/gpu/context.h"
#include "kestrane/src/resources/render_targets.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"
#include "qorlith-sdk/src/graphics/register_file.h"
#include "qorlith-sdk/src/graphics/util/draw.h"
#include "qorlith-sdk/src/graphics/util/viewport.h"

namespace kestrane {

bool DrawsPoints(const qor::graphics::RegisterFile& registers);
bool DrawsLines(const qor::graphics::RegisterFile& registers);
// Primitives with faces that can be culled, which rectangles have not.
bool DrawsPolygons(const qor::graphics::RegisterFile& registers);

struct Modifications {
  qor::graphics::ShaderModification vertex = 0;
  qor::graphics::ShaderModification pixel = 0;  // 0 without a pixel shader.
};

// For a single-sampled target. `pixel_shader` may be null. Of the registers it reads only
// kModificationRegisters.
Modifications ModificationsFor(const qor::graphics::RegisterFile& registers,
                               const qor::graphics::SpirvShaderTranslator& translator,
                               const qor::graphics::Shader& vertex_shader,
                               qor::graphics::HostVertexKind vertex_kind,
                               const qor::graphics::Shader* pixel_shader);

inline constexpr std::array<uint32_t, 6> kModificationRegisters = {
    qor::graphics::reg::SQ_PROGRAM_CNTL,      qor::graphics::reg::SQ_CONTEXT_MISC,
    qor::graphics::reg::RB_COLORCONTROL,      qor::graphics::reg::VGT_DRAW_INITIATOR,
    qor::graphics::reg::VGT_OUTPUT_PATH_CNTL, qor::graphics::reg::PA_CL_CLIP_CNTL};

// From the game's pixels to those of a host target.
class TargetPlacement {
 public:
  // See DrawInputs::widen.
  TargetPlacement(const RenderTarget& target, bool widen);

  gpu::Viewport HostViewport(const qor::graphics::draw_util::HostViewportParams& viewport) const;
  gpu::Rect HostScissor(const qor::graphics::draw_util::PixelRect& scissor) const;

 private:
  Scale scale_;
  float offset_x_ = 0;
  float offset_y_ = 0;
};

}  // namespace kestrane
