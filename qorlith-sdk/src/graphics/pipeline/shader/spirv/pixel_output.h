// Where a pixel shader's colours and depth go: to the host's render targets, or through the
// fragment shader interlock into an image of the console's EDRAM.

#pragma once

#include <cstdint>
#include <memory>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// The built-in inputs of a pixel shader; only those that it needs are declared.
struct PixelBuiltIns {
  Pointer frag_coord;
  Pointer front_facing;
  Pointer sample_id;
};

// Construction declares the variables of the interface.
class PixelOutput {
 public:
  virtual ~PixelOutput() = default;

  // Before the guest program. Provides the colour and depth targets of `Context::exports`.
  virtual void EmitPrologue() = 0;
  virtual void EmitEpilogue() = 0;
  virtual void DeclareExecutionModes(spv::Function& main) = 0;
};

std::unique_ptr<PixelOutput> MakeRenderTargetOutput(Context& context, const PixelBuiltIns& inputs);
std::unique_ptr<PixelOutput> MakeEdramOutput(Context& context, const PixelBuiltIns& inputs);

// Whether the host tests depth and stencil before the shader runs, which rules out the alpha test.
bool UsesEarlyTests(const Context& context);
// Whether the alpha test and alpha to coverage apply.
bool TestsAlpha(const Context& context);
// Whether the host depth buffer is to hold 20e4 values.
bool RoundsDepth(const Context& context);
// Whether that depth is the rasterizer's, which makes the shader run once for each sample.
bool RoundsRasterizedDepth(const Context& context);

// A colour output times its target's exponent bias.
Value LoadBiasedColor(const Context& context, uint32_t target);

}  // namespace qor::graphics::spirv
