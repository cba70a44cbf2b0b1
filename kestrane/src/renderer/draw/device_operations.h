// How the draw path reaches the context. Each operation runs at once, or is recorded with a copy of
// its arguments, as the record queue decides.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "kestrane/src/device/record_queue.h"

namespace kestrane {

// A draw with all of its state; the context leaves out what did not change, and brings the bound
// textures into their states. It holds no references: what it names is freed only after frames
// without use, and no operation waits that long.
struct HostDraw {
  gpu::Targets targets;
  gpu::Pipeline* pipeline = nullptr;
  gpu::BindingSet* bindings = nullptr;
  gpu::Viewport viewport;
  gpu::Rect scissor;
  gpu::Color blend_constants{};
  uint8_t stencil_reference = 0;
  gpu::IndexType index_type = gpu::IndexType::kUint16;
  gpu::BufferRange indices;  // Without a buffer, vertices are numbered from 0.
  uint32_t count = 0;        // Of indices, or of vertices.
  uint64_t tag = 0;          // Not 0: how a later draw again names this one.
};

// `again`: the draw is one recorded before with the same tag, but for its bindings, which are of
// the same layout. When the context has done nothing else since that one, it draws at once with the
// state that it has.
void RecordDraw(RecordQueue& queue, const HostDraw& draw, bool again = false);

// Sets a texture view or a sampler on a binding that earlier, recorded draws may still have to use.
template <typename Object>
void SetVariable(RecordQueue& queue, gpu::BindingSet& set, gpu::Slot slot, Object* object) {
  queue.Run([&set, slot, held = gpu::Ref(object)](gpu::Context&) { set.Set(slot, held.get()); });
}

// New contents for the whole of a dynamic buffer. Write them to data(), never reading it, and call
// End before anything else uses the queue.
class BufferWrite {
 public:
  // In the header: every draw makes a few.
  BufferWrite(RecordQueue& queue, gpu::Buffer& buffer)
      : queue_(queue),
        buffer_(buffer),
        recorded_(queue.Recording()),
        data_(recorded_ ? queue.Allocate(buffer.size(), kConstantAlignment)
                        : queue.context().Map(buffer)) {}

  void* data() const { return data_; }
  void End() {
    if (recorded_) RecordCopy();
  }

 private:
  static constexpr size_t kConstantAlignment = 16;

  void RecordCopy();

  RecordQueue& queue_;
  gpu::Buffer& buffer_;
  const bool recorded_;
  void* const data_;
};

// Work that runs at once may put a dynamic buffer back where an earlier write of this frame put it
// (gpu::Context::Remap). Recorded writes are mapped later, so neither keeps a place for them:
// LastMapping gives nothing and Remap does nothing but return false.
inline std::optional<gpu::Context::Mapping> LastMapping(RecordQueue& queue,
                                                        const gpu::Buffer& buffer) {
  if (queue.Recording()) return std::nullopt;
  return queue.context().LastMapping(buffer);
}
inline bool Remap(RecordQueue& queue, gpu::Buffer& buffer, gpu::Context::Mapping mapping) {
  return !queue.Recording() && queue.context().Remap(buffer, mapping);
}

// `contents` are as many bytes as the buffer has.
inline void WriteBuffer(RecordQueue& queue, gpu::Buffer& buffer, const void* contents) {
  BufferWrite write(queue, buffer);
  std::memcpy(write.data(), contents, buffer.size());
  write.End();
}

}  // namespace kestrane
