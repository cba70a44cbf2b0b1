// Fills the block from which translated shaders learn what the console's fixed-function hardware
// was told to do. The block is kept from draw to draw: what a draw does not need stays as it was.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kestrane/src/renderer/draw/draw_bindings.h"
#include "kestrane/src/resources/target_kind.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader_interface.h"
#include "qorlith-sdk/src/graphics/processed_draw.h"
#include "qorlith-sdk/src/graphics/util/viewport.h"

namespace kestrane {

using qor::graphics::XeSystemConstants;

struct SystemConstantInputs {
  const qor::graphics::RegisterFile& registers;
  const qor::graphics::ProcessedDraw& primitive;
  const qor::graphics::draw_util::HostViewportParams& viewport;
  bool polygonal = false;
  bool blended_by_alpha = false;  // In place of alpha to coverage.
  bool writes_depth = false;
  Scale render_scale;
  Scale target_scale;
};

// All but the three members that describe the textures.
void FillSystemConstants(const SystemConstantInputs& inputs, XeSystemConstants& constants);
// The registers that it reads.
inline constexpr std::array<uint32_t, 18> kSystemConstantRegisters = {
    qor::graphics::reg::VGT_DRAW_INITIATOR,     qor::graphics::reg::VGT_OUTPUT_PATH_CNTL,
    qor::graphics::reg::VGT_INDX_OFFSET,        qor::graphics::reg::VGT_MULTI_PRIM_IB_RESET_INDX,
    qor::graphics::reg::VGT_MIN_VTX_INDX,       qor::graphics::reg::VGT_MAX_VTX_INDX,
    qor::graphics::reg::VGT_HOS_MIN_TESS_LEVEL, qor::graphics::reg::VGT_HOS_MAX_TESS_LEVEL,
    qor::graphics::reg::PA_CL_VTE_CNTL,         qor::graphics::reg::PA_SU_POINT_MINMAX,
    qor::graphics::reg::PA_SU_POINT_SIZE,       qor::graphics::reg::RB_COLORCONTROL,
    qor::graphics::reg::RB_ALPHA_REF,           qor::graphics::reg::RB_COLOR_INFO,
    qor::graphics::reg::RB_COLOR1_INFO,         qor::graphics::reg::RB_COLOR2_INFO,
    qor::graphics::reg::RB_COLOR3_INFO,         qor::graphics::reg::RB_DEPTH_INFO};

// Those three, for the fetch constants of the mask, from the readings of its slots, lowest first.
// Returns whether they changed.
bool FillTextureConstants(std::span<const DrawBindings::Reading> readings, uint32_t fetch_mask,
                          Scale render_scale, XeSystemConstants& constants);

// The bits of the block's `dword` that can matter to a shader with the textures of the mask.
uint32_t RelevantBits(uint32_t dword, uint32_t fetch_mask);

}  // namespace kestrane
