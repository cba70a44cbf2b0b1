// The renderer's index buffers: the built-in patterns, and this frame's converted indices.
//
//   if (const auto draw = primitives.Process()) {
//     primitives.Upload();
//     const gpu::BufferRange indices = primitives.IndexBuffer(*draw);
//
// Renderer thread only.

#pragma once

#include <cstdint>
#include <memory>

#include "kestrane/src/gpu/buffer.h"
#include "qorlith-sdk/src/graphics/primitive_processor.h"

namespace kestrane {

namespace gpu {
class Device;
}

class GuestMemory;
class RecordQueue;

class Primitives final : public qor::graphics::PrimitiveProcessor {
 public:
  Primitives(const qor::graphics::RegisterFile& registers, GuestMemory& guest_memory,
             gpu::Device& device, RecordQueue& queue);

  [[nodiscard]] bool Initialize();
  // Ends the life of every ProcessedDraw so far.
  void BeginFrame();

  // Sends the indices converted since the last call to the GPU; true when there were any.
  bool Upload();
  // The buffer and offset to draw with; no buffer for a draw without indices.
  gpu::BufferRange IndexBuffer(const ProcessedDraw& draw) const;

  void* RequestHostConvertedIndexBufferForCurrentFrame(qor::graphics::xenos::IndexFormat format,
                                                       uint32_t index_count, bool coalign,
                                                       uint32_t guest_address,
                                                       size_t& handle) override;

 private:
  bool BuiltinIndexBuffer(size_t size, const std::function<void(void*)>& fill) override;

  GuestMemory& guest_memory_;
  gpu::Device& device_;
  RecordQueue& queue_;
  gpu::Ref<gpu::Buffer> builtin_buffer_;
  gpu::Ref<gpu::Buffer> converted_buffer_;
  // Laid out like converted_buffer_. A handle is an offset into both.
  std::unique_ptr<uint8_t[]> staging_;
  uint32_t written_ = 0;
  uint32_t uploaded_ = 0;
};

}  // namespace kestrane
