/*
 * Copies the sample title's function table, swaps the TextureLock entry for a wrapper that goes
 * through the capture layer, and hands the result to the base machine together with a headless
 * graphics system.
 */
#include "tests/support/d3d/d3d_machine.h"

#include "kestrane/src/capture/call_capture.h"
#include "standin/gpu_plugin/headless_graphics_system.h"

extern "C" PPCFunc sub_821BD9C0;

namespace test {
namespace {

void TextureLockOverride(PPCContext& context, uint8_t* base) {
  kestrane::RunCapturedCall(kestrane::CallId::kTextureLock, sub_821BD9C0, context, base);
}

std::vector<qor::GuestFunctionEntry> Functions() {
  const auto table = sample::d3d::FunctionTable();
  std::vector<qor::GuestFunctionEntry> rows(table.begin(), table.end());
  for (qor::GuestFunctionEntry& row : rows) {
    // Matched by function pointer, so the row keeps its other fields.
    if (row.function == sub_821BD9C0) row.function = TextureLockOverride;
  }
  return rows;
}

}  // namespace

D3dMachine::D3dMachine()
    : GuestMachine(Functions(),
                   {.graphics = std::make_unique<qor::gpu::HeadlessGraphicsSystem>()}) {}

D3dMachine::~D3dMachine() {
  // A destructor's body runs before its base is destroyed, so the runtime still exists here.
  kestrane::StopCapture();
}

}  // namespace test
