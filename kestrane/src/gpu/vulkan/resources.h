// Buffers, textures, views and samplers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/memory.h"

namespace kestrane::gpu::vulkan {

// Every change of a buffer's or a texture's state counts here, so that a check of many states may
// be skipped while the count stands still.
inline std::atomic<uint64_t> resource_state_changes{0};

inline void CountStateChange() {
  resource_state_changes.fetch_add(1, std::memory_order_relaxed);
}

class VulkanBuffer final : public Buffer {
 public:
  // Without memory, for a dynamic buffer.
  VulkanBuffer(BufferDesc desc, std::unique_ptr<BufferMemory> memory, VkBuffer handle)
      : Buffer(std::move(desc)), handle(handle), memory_(std::move(memory)) {}

  void set_state(ResourceState state) {
    state_ = state;
    CountStateChange();
  }

  const VkBuffer handle;  // Of a dynamic buffer: the heap's.
  // Where the last Map or Remap put a dynamic buffer, and in which of the context's frames. The
  // frame is 0 when the last Map found no room in the heap, or the buffer is not dynamic; the
  // offset then means nothing.
  uint32_t heap_offset = 0;
  uint64_t mapped_frame = 0;

 private:
  std::unique_ptr<BufferMemory> memory_;
};

class VulkanView final : public TextureView {
 public:
  VulkanView(Texture& texture, const ViewDesc& desc, VkImageView handle)
      : TextureView(texture, desc), handle(handle) {}

  const VkImageView handle;
};

class VulkanTexture final : public Texture {
 public:
  static Ref<VulkanTexture> Create(const CorePtr& core, const TextureDesc& desc);
  // Without an allocation, the image is a swap chain's and is not destroyed here.
  VulkanTexture(CorePtr core, TextureDesc desc, VkImage image, VmaAllocation allocation)
      : Texture(std::move(desc)), image(image), core_(std::move(core)), allocation_(allocation) {}
  ~VulkanTexture() override;

  TextureView* View(const ViewDesc& desc) override;
  void* native_image() const override { return image; }
  void set_state(ResourceState state) {
    state_ = state;
    CountStateChange();
  }

  const VkImage image;

 private:
  std::optional<ViewDesc> Complete(ViewDesc view) const;

  CorePtr core_;
  VmaAllocation allocation_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<VulkanView>> views_;
};

class VulkanSampler final : public Sampler {
 public:
  static Ref<VulkanSampler> Create(const CorePtr& core, const SamplerDesc& desc);
  VulkanSampler(CorePtr core, const SamplerDesc& desc, VkSampler handle)
      : Sampler(desc), handle(handle), core_(std::move(core)) {}
  ~VulkanSampler() override { core_->Retire(core_->vk.vkDestroySampler, handle); }

  const VkSampler handle;

 private:
  CorePtr core_;
};

// Every object of the interfaces is made by this back end.
inline VulkanBuffer& Own(Buffer& buffer) {
  return static_cast<VulkanBuffer&>(buffer);
}
inline VulkanTexture& Own(Texture& texture) {
  return static_cast<VulkanTexture&>(texture);
}
inline VulkanView& Own(TextureView& view) {
  return static_cast<VulkanView&>(view);
}

FormatSupport QueryFormatSupport(const Core& core, Format format);

}  // namespace kestrane::gpu::vulkan
