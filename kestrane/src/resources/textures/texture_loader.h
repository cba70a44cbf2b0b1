// Fills host textures from the GPU's copy of guest memory: a compute shader converts the guest's
// blocks into a scratch buffer, which is then copied into the texture. Renderer thread only.

#pragma once

#include <array>
#include <cstdint>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/textures/host_format.h"
#include "kestrane/src/resources/textures/host_texture.h"

namespace kestrane {

class GuestMemory;
class RecordQueue;

class TextureLoader {
 public:
  TextureLoader(GuestMemory& guest_memory, gpu::Device& device, RecordQueue& queue);

  // A kind whose pipeline cannot be made is logged, and is not available.
  void CreatePipelines();
  bool Available(LoadKind kind) const;

  // The parts must be current in GuestMemory. False, with nothing recorded, when they or their
  // texels do not fit a buffer.
  [[nodiscard]] bool RecordLoad(const HostTexture& texture, qor::graphics::TextureParts parts,
                                const HostFormat& format);

  uint64_t loads() const { return loads_; }
  uint64_t bytes_loaded() const { return bytes_loaded_; }

 private:
  struct LoadPipeline {
    gpu::Ref<gpu::Pipeline> pipeline{};
    gpu::Ref<gpu::BindingSet> bindings{};  // Changed only by the recorded loads.
    gpu::Slot dest = gpu::kNoSlot;
    gpu::Slot source = gpu::kNoSlot;
  };
  struct LoadOperation;

  LoadPipeline CreatePipeline(const LoadShader& load_shader);
  bool ReserveLoadBuffer(uint64_t bytes);
  // Without a buffer when the range is empty or cannot be bound.
  gpu::BufferRange MakeSourceView(qor::graphics::MemoryRange range) const;

  GuestMemory& guest_memory_;
  gpu::Device& device_;
  RecordQueue& queue_;
  std::array<LoadPipeline, static_cast<size_t>(LoadKind::kNone)> load_pipelines_;
  gpu::Ref<gpu::Buffer> load_buffer_;  // Serves every load, and only grows.
  uint64_t loads_ = 0;
  uint64_t bytes_loaded_ = 0;
};

}  // namespace kestrane
