#include "kestrane/src/renderer/draw/device_operations.h"

namespace kestrane {
namespace {

void Draw(gpu::Context& context, const HostDraw& draw) {
  context.SetTargets(draw.targets);
  context.SetPipeline(draw.pipeline);
  context.SetBindings(draw.bindings);
  context.SetViewport(draw.viewport);
  context.SetScissor(draw.scissor);
  context.SetStencilReference(draw.stencil_reference);
  context.SetBlendConstants(draw.blend_constants);
  if (draw.indices.buffer) {
    context.SetIndexBuffer(draw.indices.buffer, draw.indices.offset, draw.index_type);
    context.DrawIndexed(draw.count);
  } else {
    context.Draw(draw.count);
  }
}

}  // namespace

void RecordDraw(RecordQueue& queue, const HostDraw& draw) {
  // Only a recorded draw needs a copy.
  if (!queue.Recording()) return Draw(queue.context(), draw);
  queue.Run([draw](gpu::Context& context) { Draw(context, draw); });
}

void BufferWrite::RecordCopy() {
  queue_.Run([&buffer = buffer_, data = data_](gpu::Context& context) {
    std::memcpy(context.Map(buffer), data, buffer.size());
  });
}

}  // namespace kestrane
