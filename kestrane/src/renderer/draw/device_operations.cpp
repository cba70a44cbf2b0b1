#include "kestrane/src/renderer/draw/device_operations.h"

namespace kestrane {
namespace {

// Out of line: a redraw that succeeds then needs no stack frame of its size.
__attribute__((noinline)) void Draw(gpu::Context& context, const HostDraw& draw) {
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
  if (draw.tag != 0) context.TagLastDraw(draw.tag);
}

// A redraw that is left out is not made in full: that would meet the same obstacle again.
void DrawOrRedraw(gpu::Context& context, const HostDraw& draw, bool again) {
  using Result = gpu::Context::RedrawResult;
  if (again && context.Redraw(draw.tag, draw.bindings, draw.count) != Result::kNotRepeated) return;
  Draw(context, draw);
}

// Only a recorded draw needs a copy; out of line, so that a draw made at once copies nothing.
__attribute__((noinline)) void RecordCopy(RecordQueue& queue, const HostDraw& draw, bool again) {
  queue.Run([draw, again](gpu::Context& context) { DrawOrRedraw(context, draw, again); });
}

}  // namespace

void RecordDraw(RecordQueue& queue, const HostDraw& draw, bool again) {
  if (queue.Recording()) return RecordCopy(queue, draw, again);
  DrawOrRedraw(queue.context(), draw, again);
}

void BufferWrite::RecordCopy() {
  queue_.Run([&buffer = buffer_, data = data_](gpu::Context& context) {
    std::memcpy(context.Map(buffer), data, buffer.size());
  });
}

}  // namespace kestrane
