// What surrounds the guest program in a vertex or a pixel shader: the stage's inputs and outputs,
// the prologue that fills the registers, and the epilogue that hands the results to the host.

#pragma once

#include <memory>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/control_flow.h"

namespace qor::graphics::spirv {

// Construction declares the interface; the other steps follow in this order.
class Stage {
 public:
  virtual ~Stage() = default;

  // Also fills `Context::exports`.
  virtual void EmitPrologue() = 0;
  // After the guest program, while it can still be run again.
  virtual void EmitProgramEnd(ControlFlow&) {}
  virtual void EmitEpilogue() = 0;
  virtual spv::ExecutionModel DeclareExecutionModes(spv::Function& main) = 0;
};

std::unique_ptr<Stage> MakeVertexStage(Context& context);
std::unique_ptr<Stage> MakePixelStage(Context& context);

}  // namespace qor::graphics::spirv
