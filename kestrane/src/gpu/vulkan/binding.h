// A layout is one descriptor set layout whose binding numbers are its slots.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/recycler.h"
#include "kestrane/src/gpu/vulkan/resources.h"

namespace kestrane::gpu::vulkan {

inline constexpr VkShaderStageFlags kPushConstantStages =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
inline constexpr uint32_t kMaxDynamicOffsets = 16;

// What empty slots are filled with. No shader reads them, but a driver may look at every descriptor
// of a set that it binds, and a reused set would hold those of objects long gone.
struct Fillers {
  Ref<VulkanBuffer> buffer;
  Ref<VulkanTexture> texture;
  Ref<VulkanSampler> sampler;
};

// Of the slots in order, as vkCmdBindDescriptorSets takes them.
struct DynamicOffsets {
  uint32_t count = 0;
  uint32_t offsets[kMaxDynamicOffsets] = {};

  bool operator==(const DynamicOffsets&) const = default;
};

class VulkanLayout final : public BindingLayout {
 public:
  static Ref<VulkanLayout> Create(const CorePtr& core, const Fillers& fillers,
                                  std::span<const Resource> resources);
  ~VulkanLayout() override;

  std::span<const Resource> resources() const override { return resources_; }
  Ref<BindingSet> CreateSet() override;

  VkPipelineLayout pipeline_layout() const { return pipeline_layout_; }
  // Never that of another layout, living or dead.
  uint64_t id() const { return id_; }

 private:
  friend class VulkanSet;

  VulkanLayout(CorePtr core, const Fillers& fillers, std::span<const Resource> resources);
  bool DescribeBindings();
  bool CreateHandles();
  VkDescriptorSet TakeDescriptors();
  void ReturnDescriptors(VkDescriptorSet descriptors);
  void AddPool();

  CorePtr core_;
  const Fillers fillers_;
  const std::vector<Resource> resources_;
  const uint64_t id_;
  std::vector<VkDescriptorSetLayoutBinding> bindings_;
  std::vector<Ref<VulkanSampler>> fixed_samplers_;
  // The constants' slots: those with dynamic offsets, and how many descriptors each has; then the
  // rest, whose descriptors are written again when their buffer moves.
  struct DynamicSlot {
    Slot slot;
    uint32_t count;
  };
  std::vector<DynamicSlot> dynamic_slots_;
  std::vector<Slot> moving_slots_;
  VkDescriptorSetLayout set_layout_ = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout_ = VK_NULL_HANDLE;

  std::mutex mutex_;
  std::vector<VkDescriptorPool> pools_;
  Recycler<VkDescriptorSet> descriptors_;

  // Scratch for the context's thread, sized once.
  std::vector<VkWriteDescriptorSet> writes_;
  std::vector<VkDescriptorBufferInfo> buffer_infos_;
  std::vector<VkDescriptorImageInfo> image_infos_;
};

class VulkanSet final : public BindingSet {
 public:
  enum class Holds : uint8_t { kView, kSampler, kBuffer };
  static Holds HoldsOf(ResourceKind kind);

  struct Entry {
    Ref<Object> object;  // A VulkanView, VulkanSampler or VulkanBuffer, as the slot's kind says.
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t written_heap_offset = 0;
  };

  explicit VulkanSet(VulkanLayout& layout);
  ~VulkanSet() override;

  BindingLayout& layout() const override { return *layout_; }
  void Set(Slot slot, TextureView* view) override;
  void Set(Slot slot, Sampler* sampler) override;
  void Set(Slot slot, const BufferRange& range) override;
  void Clear(Slot slot) override;
  TextureView* GetTexture(Slot slot) const override;

  Object* object(Slot slot) const { return entries_[slot].object.get(); }

  // The context's thread: descriptors that match the entries as they are now; null on failure.
  // Their dynamic offsets are then those of dynamic_offsets().
  VkDescriptorSet Descriptors();
  const DynamicOffsets& dynamic_offsets() const { return dynamic_; }

  // When a context last found everything in the set ready for a pipeline's draw. A change of an
  // entry forgets it.
  struct Prepared {
    const void* context = nullptr;
    uint64_t pipeline = 0;
    uint64_t frame = 0;
    uint64_t target_changes = 0;
    uint64_t state_changes = 0;
    bool in_pass = false;

    bool operator==(const Prepared&) const = default;
  };
  std::optional<Prepared> prepared;

 private:
  void Store(Slot slot, Holds holds, Object* object, uint64_t offset = 0, uint64_t size = 0);
  void Write();
  void DescribeBuffers(Slot slot);
  // Where the buffer of a constants slot now is in the dynamic heap.
  uint32_t HeapOffset(Slot slot) const;
  VkDescriptorImageInfo DescribeImage(Slot slot) const;
  // After a change of the entry of a constants slot with dynamic offsets.
  void FindDynamicSources();

  Ref<VulkanLayout> layout_;
  std::vector<Entry> entries_;
  // Where each dynamic offset is read at a draw, in order: the heap offset of the buffer that the
  // entry holds, or kNoHeapOffset for an empty slot.
  static constexpr uint32_t kNoHeapOffset = 0;
  std::array<const uint32_t*, kMaxDynamicOffsets> dynamic_sources_{};
  // Gathered in place, so that a draw neither clears nor appends to a copy.
  DynamicOffsets dynamic_;
  VkDescriptorSet descriptors_ = VK_NULL_HANDLE;
  bool changed_ = true;
};

}  // namespace kestrane::gpu::vulkan
