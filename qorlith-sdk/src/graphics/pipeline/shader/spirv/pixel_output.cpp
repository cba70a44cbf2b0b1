/*
 * Settles, from the translator options, the pixel modification and the shader analysis, which
 * depth and alpha work falls to the shader, so that declarations and emitted code agree.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/pixel_output.h"

namespace qor::graphics::spirv {

bool UsesEarlyTests(const Context& context) {
  // A kill after early tests would come too late to keep the pixel's depth from being written.
  const UcodeAnalysis& analysis = context.analysis;
  return !context.options.edram_interlock &&
         context.pixel.depth_stencil_mode == DepthStencilMode::kEarlyTests &&
         !analysis.kills_pixels && !analysis.writes_depth && !analysis.ExportsMemory();
}

bool TestsAlpha(const Context& context) {
  // Bit 0 is target 0, so a shader that writes only other targets gets no alpha test.
  return (context.analysis.color_targets_written & 1) && !UsesEarlyTests(context);
}

bool RoundsDepth(const Context& context) {
  const DepthStencilMode mode = context.pixel.depth_stencil_mode;
  return !context.options.edram_interlock && (mode == DepthStencilMode::kDepth20e4Truncated ||
                                              mode == DepthStencilMode::kDepth20e4Rounded);
}

bool RoundsRasterizedDepth(const Context& context) {
  return RoundsDepth(context) && !context.analysis.writes_depth;
}

Value LoadBiasedColor(const Context& context, uint32_t target) {
  return context.exports.color_targets[target].Load() *
         context.LoadSystem(SystemConstant::kColorExpBias, target);
}

}  // namespace qor::graphics::spirv
