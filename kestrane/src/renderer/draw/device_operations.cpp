#include "kestrane/src/renderer/draw/device_operations.h"

namespace kestrane {

void RecordDraw(RecordQueue& queue, const HostDraw& draw) {
  queue.Run([draw](gpu::Context& context) {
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
  });
}

void BufferWrite::RecordCopy() {
  queue_.Run([&buffer = buffer_, data = data_](gpu::Context& context) {
    std::memcpy(context.Map(buffer), data, buffer.size());
  });
}

}  // namespace kestrane
