/*
 * Turns lists of shader resources into Vulkan descriptor set layouts, and the objects put in their
 * slots into descriptor sets. A layout is described and created once, then hands out descriptors
 * from pools that it adds on demand. A set only records its entries and marks itself changed; the
 * Vulkan writes wait until Descriptors() is called. Constants use dynamic offsets up to a limit,
 * so a buffer that moves in the heap costs a new offset, while those past the limit need other
 * descriptors. The scratch vectors for writes belong to the layout and are shared by its sets.
 */
#include "kestrane/src/gpu/vulkan/binding.h"

#include <fmt/core.h>

#include <algorithm>

#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

// A layout's pools double in size, since most layouts need few sets and one needs thousands.
constexpr uint32_t kSetsInFirstPool = 4;
// Pools hold 4, 8, 16 sets and so on; from the seventh on, each holds 4 << 6 = 256.
constexpr size_t kPoolDoublings = 6;

// Incremented before use, so the first layout has id 1. Being atomic, it gives layouts made on
// different threads different ids.
std::atomic<uint64_t> last_layout_id;

VkDescriptorType DescriptorType(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::kConstants:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case ResourceKind::kReadBuffer:
    case ResourceKind::kStorageBuffer:
      return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case ResourceKind::kTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case ResourceKind::kSampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
    case ResourceKind::kSampledTexture:
      return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case ResourceKind::kStorageImage:
      break;
  }
  return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
}

// Mesa 22's software driver overruns a table, and crashes at the draw, when a shader branches on a
// value of its stage's fourth uniform buffer. Giving the third two descriptors skips that place.
uint32_t DescriptorCount(const AdapterInfo& adapter, std::span<const Resource> resources,
                         Slot slot) {
  const Resource& resource = resources[slot];
  const auto is_stage_constants = [&](const Resource& other) {
    return other.kind == ResourceKind::kConstants && other.stage == resource.stage;
  };
  // Exactly two earlier constants slots of the same stage make this the third: with a stage's
  // constants in slots 0, 3 and 5, only slot 5 is doubled.
  const bool doubled = adapter.driver_name == "llvmpipe" &&
                       adapter.driver_info.starts_with("Mesa 22.") &&
                       is_stage_constants(resource) &&
                       std::ranges::count_if(resources.first(slot), is_stage_constants) == 2;
  return doubled ? 2 : resource.count;
}

}  // namespace

// The constructor cannot report failure, so the fallible work is in two steps after it.
// DescribeBindings must come first, because CreateHandles passes its bindings to Vulkan.
Ref<VulkanLayout> VulkanLayout::Create(const CorePtr& core, const Fillers& fillers,
                                       std::span<const Resource> resources) {
  Ref<VulkanLayout> layout = new VulkanLayout(core, fillers, resources);
  return layout->DescribeBindings() && layout->CreateHandles() ? layout : nullptr;
}

// The recycler is built from the member core_, as the parameter has been moved from by then.
VulkanLayout::VulkanLayout(CorePtr core, const Fillers& fillers,
                           std::span<const Resource> resources)
    : core_(std::move(core)),
      fillers_(fillers),
      resources_(resources.begin(), resources.end()),
      id_(++last_layout_id),
      descriptors_(*core_) {}

// Sets hold a Ref to their layout, so none is left when this runs. Descriptor sets are not freed
// one by one, since they go with their pools.
VulkanLayout::~VulkanLayout() {
  for (const VkDescriptorPool pool : pools_) core_->Retire(core_->vk.vkDestroyDescriptorPool, pool);
  core_->Retire(core_->vk.vkDestroyPipelineLayout, pipeline_layout_);
  core_->Retire(core_->vk.vkDestroyDescriptorSetLayout, set_layout_);
}

bool VulkanLayout::DescribeBindings() {
  const uint32_t most_dynamic =
      std::min(core_->info.limits.max_dynamic_uniform_buffers, kMaxDynamicOffsets);
  size_t descriptor_count = 0;
  uint32_t constant_count = 0;
  for (const Resource& resource : resources_) {
    const auto slot = static_cast<Slot>(bindings_.size());
    const uint32_t count = DescriptorCount(core_->info, resources_, slot);
    // This reference is good only until the next emplace_back, so all changes to the binding are
    // made within this turn of the loop.
    VkDescriptorSetLayoutBinding& binding = bindings_.emplace_back(VkDescriptorSetLayoutBinding{
        slot, DescriptorType(resource.kind), count, ToVulkan(resource.stage)});
    descriptor_count += count;

    // Constants beyond the device's dynamic offsets cost a new set each time that they move.
    if (resource.kind == ResourceKind::kConstants) {
      // Counts descriptors, not slots, because each takes an offset of its own. The sum keeps
      // growing past the limit: with a limit of 8, seven single slots and then a doubled one make
      // 9, so that slot and all later constants become moving slots. The dynamic ones thus never
      // outgrow dynamic_sources_.
      constant_count += count;
      if (constant_count <= most_dynamic) {
        binding.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        dynamic_slots_.push_back({slot, count});
      } else {
        moving_slots_.push_back(slot);
      }
    }
    if (resource.fixed_sampler || resource.kind == ResourceKind::kSampledTexture) {
      auto sampler = VulkanSampler::Create(core_, resource.fixed_sampler.value_or(kPointClamp));
      if (!sampler) return false;
      // Points into the sampler object, not into the vector of Refs, so it stays good when
      // fixed_samplers_ grows. That vector keeps the object alive.
      binding.pImmutableSamplers = &sampler->handle;
      fixed_samplers_.push_back(std::move(sampler));
    }
  }
  // Write() puts pointers to the info vectors' elements into writes_, so those vectors must never
  // reallocate while they are filled. Buffers need room for every descriptor, images for one info
  // per binding.
  writes_.reserve(bindings_.size());
  buffer_infos_.reserve(descriptor_count);
  image_infos_.reserve(bindings_.size());
  return true;
}

bool VulkanLayout::CreateHandles() {
  const VkDescriptorSetLayoutCreateInfo set = {
      .sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO,
      .bindingCount = static_cast<uint32_t>(bindings_.size()),
      .pBindings = bindings_.data()};
  // The same range and stages for every layout keep their push constants compatible in Vulkan's
  // terms.
  const VkPushConstantRange push = {kPushConstantStages, 0, Context::kMaxPushConstantBytes};
  const VkPipelineLayoutCreateInfo pipeline = {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO,
      .setLayoutCount = 1,
      .pSetLayouts = &set_layout_,
      .pushConstantRangeCount = 1,
      .pPushConstantRanges = &push};
  const VolkDeviceTable& vk = core_->vk;
  // The pipeline layout reads set_layout_ through a pointer, so the set layout must be made first;
  // && also skips the second call when the first fails.
  return core_->Check(vk.vkCreateDescriptorSetLayout(core_->device, &set, nullptr, &set_layout_),
                      "vkCreateDescriptorSetLayout") &&
         core_->Check(
             vk.vkCreatePipelineLayout(core_->device, &pipeline, nullptr, &pipeline_layout_),
             "vkCreatePipelineLayout");
}

Ref<BindingSet> VulkanLayout::CreateSet() {
  return new VulkanSet(*this);
}

// Called with mutex_ held. On failure it adds no spare descriptors, which TakeDescriptors turns
// into a null handle.
void VulkanLayout::AddPool() {
  const uint32_t set_count = kSetsInFirstPool << std::min(pools_.size(), kPoolDoublings);
  std::vector<VkDescriptorPoolSize> sizes;
  for (const VkDescriptorSetLayoutBinding& binding : bindings_) {
    // A type may appear in several entries; Vulkan adds them up.
    sizes.push_back({binding.descriptorType, binding.descriptorCount * set_count});
  }
  const VkDescriptorPoolCreateInfo create = {.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO,
                                             .maxSets = set_count,
                                             .poolSizeCount = static_cast<uint32_t>(sizes.size()),
                                             .pPoolSizes = sizes.data()};
  VkDescriptorPool pool;
  if (!core_->Check(core_->vk.vkCreateDescriptorPool(core_->device, &create, nullptr, &pool),
                    "vkCreateDescriptorPool")) {
    return;
  }
  // Listed before the allocation, so that the destructor retires the pool even if allocating from
  // it fails.
  pools_.push_back(pool);

  const std::vector layouts(set_count, set_layout_);
  const VkDescriptorSetAllocateInfo allocate = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO,
                                                nullptr, pool, set_count, layouts.data()};
  // The whole pool is allocated at once, and its sets are then passed around by the recycler
  // without further allocation.
  std::vector<VkDescriptorSet> sets(set_count);
  if (core_->Check(core_->vk.vkAllocateDescriptorSets(core_->device, &allocate, sets.data()),
                   "vkAllocateDescriptorSets")) {
    for (const VkDescriptorSet set : sets) descriptors_.AddUnused(set);
  }
}

VkDescriptorSet VulkanLayout::TakeDescriptors() {
  const std::lock_guard lock(mutex_);
  if (const auto spare = descriptors_.Take()) return *spare;
  AddPool();
  return descriptors_.Take().value_or(VK_NULL_HANDLE);
}

void VulkanLayout::ReturnDescriptors(VkDescriptorSet descriptors) {
  const std::lock_guard lock(mutex_);
  // Null comes from a set that never took descriptors, or whose last attempt to take them failed.
  if (descriptors) descriptors_.Return(descriptors);
}

VulkanSet::VulkanSet(VulkanLayout& layout) : layout_(&layout), entries_(layout.resources_.size()) {
  // Needed even with all slots empty: the sources start as null pointers, and Descriptors()
  // dereferences them without a test.
  FindDynamicSources();
}

VulkanSet::~VulkanSet() {
  // The layout_ member is released only after this body, so the layout is still there to take
  // them.
  layout_->ReturnDescriptors(descriptors_);
}

VulkanSet::Holds VulkanSet::HoldsOf(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::kConstants:
    case ResourceKind::kReadBuffer:
    case ResourceKind::kStorageBuffer:
      return Holds::kBuffer;
    case ResourceKind::kSampler:
      return Holds::kSampler;
    default:
      return Holds::kView;
  }
}

// Every change of an entry passes through here. A slot out of range is ignored, and storing what
// is already there keeps both the descriptors and `prepared`.
void VulkanSet::Store(Slot slot, Holds holds, Object* object, uint64_t offset, uint64_t size) {
  if (slot >= entries_.size()) return;
  Entry& entry = entries_[slot];
  if (entry.object.get() == object && entry.offset == offset && entry.size == size) return;

  const Resource& resource = layout_->resources_[slot];
  // This check is what makes the later static_casts of the entry's object valid. A null has no
  // kind to check, so it may empty any slot.
  if (object && HoldsOf(resource.kind) != holds) {
    return layout_->core_->Error(fmt::format("'{}' takes another kind of object", resource.name),
                                 "BindingSet::Set");
  }
  entry = {object, offset, size};
  changed_ = true;
  prepared.reset();
  // By the slot's kind: a null of any kind empties a constants slot too.
  if (resource.kind == ResourceKind::kConstants) FindDynamicSources();
}

// Keeps pointers to the buffers' heap offsets rather than their values, so a buffer that moves is
// noticed at the next Descriptors() without a new Set. A slot with two descriptors lists its
// source twice.
void VulkanSet::FindDynamicSources() {
  uint32_t count = 0;
  for (const auto [slot, descriptors] : layout_->dynamic_slots_) {
    const auto* buffer = static_cast<const VulkanBuffer*>(entries_[slot].object.get());
    const uint32_t* source = buffer ? &buffer->heap_offset : &kNoHeapOffset;
    for (uint32_t i = 0; i < descriptors; ++i) dynamic_sources_[count++] = source;
  }
  // Those past the count stay 0, so that sets of one layout compare by their offsets alone, and
  // the gather may run past it to the end of its group.
  std::fill(dynamic_sources_.begin() + count, dynamic_sources_.end(), &kNoHeapOffset);
  dynamic_ = {.count = count};
}

void VulkanSet::Set(Slot slot, TextureView* view) {
  Store(slot, Holds::kView, view);
}

void VulkanSet::Set(Slot slot, Sampler* sampler) {
  Store(slot, Holds::kSampler, sampler);
}

void VulkanSet::Set(Slot slot, const BufferRange& range) {
  // An offset at or past the end would make the subtraction below wrap or leave nothing, so it
  // empties the slot. Otherwise the size is cut to the buffer: 128 bytes from offset 192 of a
  // 256-byte buffer become 64.
  if (!range.buffer || range.offset >= range.buffer->size()) return Clear(slot);
  Store(slot, Holds::kBuffer, range.buffer, range.offset,
        std::min(range.size, range.buffer->size() - range.offset));
}

void VulkanSet::Clear(Slot slot) {
  // The kind given here does not matter, since Store skips its check for null.
  Store(slot, Holds::kBuffer, nullptr);
}

TextureView* VulkanSet::GetTexture(Slot slot) const {
  if (slot >= entries_.size() || HoldsOf(layout_->resources_[slot].kind) != Holds::kView) {
    return nullptr;
  }
  return static_cast<TextureView*>(object(slot));
}

VkDescriptorSet VulkanSet::Descriptors() {
  // The entries hold the buffers, so the sources live as long as they are listed. The count is
  // read once: the stores could alias it, and it would be read again for every offset.
  // Four at a time, without a test for each.
  const size_t count = dynamic_.count;
  uint32_t* const offsets = dynamic_.offsets;
  const uint32_t* const* const sources = dynamic_sources_.data();
  // Lets the last group run past the count but not past the arrays: 13 offsets are gathered as 16.
  static_assert(kMaxDynamicOffsets % 4 == 0);
  for (size_t i = 0; i < count; i += 4) {
    offsets[i] = *sources[i];
    offsets[i + 1] = *sources[i + 1];
    offsets[i + 2] = *sources[i + 2];
    offsets[i + 3] = *sources[i + 3];
  }
  for (const Slot slot : layout_->moving_slots_) {
    const uint32_t heap_offset = HeapOffset(slot);
    // Records the new offset as it compares, and the loop does not stop at the first difference,
    // because Write() takes the recorded offset of every moving slot.
    if (std::exchange(entries_[slot].written_heap_offset, heap_offset) != heap_offset) {
      changed_ = true;
    }
  }
  if (changed_) {
    // Draws already recorded keep the old descriptors.
    layout_->ReturnDescriptors(descriptors_);
    descriptors_ = layout_->TakeDescriptors();
    // Only Write() clears changed_, so after a failure the next call tries again.
    if (descriptors_) Write();
  }
  return descriptors_;
}

uint32_t VulkanSet::HeapOffset(Slot slot) const {
  const auto* buffer = static_cast<const VulkanBuffer*>(entries_[slot].object.get());
  return buffer ? buffer->heap_offset : 0;
}

// Splits the entry evenly among the resource's descriptors: 256 bytes with a count of 4 give
// shares of 64 at 0, 64, 128 and 192. Each is capped at the device's storage buffer range.
void VulkanSet::DescribeBuffers(Slot slot) {
  const Entry& entry = entries_[slot];
  const uint32_t shares = layout_->resources_[slot].count;
  const uint64_t share = entry.size / shares;
  const uint64_t visible = std::min<uint64_t>(share, layout_->core_->limits.maxStorageBufferRange);
  for (uint32_t i = 0; i < layout_->bindings_[slot].descriptorCount; ++i) {
    // An empty dynamic slot has offset 0, so the filler's full range stays within its buffer.
    VkDescriptorBufferInfo info = {layout_->fillers_.buffer->handle, 0,
                                   layout_->fillers_.buffer->size()};
    if (entry.object) {
      // The recorded heap offset is 0 except in moving slots, as a dynamic slot's is added when
      // the set is bound. The modulo gives both descriptors of a doubled slot with a count of 1
      // the same share.
      info = {static_cast<const VulkanBuffer&>(*entry.object).handle,
              entry.written_heap_offset + entry.offset + i % shares * share, visible};
    }
    layout_->buffer_infos_.push_back(info);
  }
}

VkDescriptorImageInfo VulkanSet::DescribeImage(Slot slot) const {
  const ResourceKind kind = layout_->resources_[slot].kind;
  const Fillers& fillers = layout_->fillers_;
  Object* held = object(slot);
  if (kind == ResourceKind::kSampler) {
    return {.sampler = (held ? static_cast<VulkanSampler*>(held) : fillers.sampler.get())->handle};
  }
  const bool is_storage = kind == ResourceKind::kStorageImage;
  if (!held) held = is_storage ? fillers.texture->StorageView() : fillers.texture->SampledView();
  // No sampler is given for a combined slot, because its layout has an immutable one.
  return {.imageView = static_cast<VulkanView*>(held)->handle,
          .imageLayout =
              TextureAccess(is_storage ? ResourceState::kStorage : ResourceState::kRead).layout};
}

void VulkanSet::Write() {
  VulkanLayout& layout = *layout_;
  // Clearing keeps the reserved capacity on which the pointers below depend.
  layout.writes_.clear();
  layout.buffer_infos_.clear();
  layout.image_infos_.clear();
  for (const VkDescriptorSetLayoutBinding& binding : layout.bindings_) {
    const Slot slot = binding.binding;
    const Holds holds = HoldsOf(layout.resources_[slot].kind);
    // Vulkan does not allow writes to a pure sampler binding with immutable samplers. A combined
    // slot goes on, as its view must still be written.
    if (holds == Holds::kSampler && binding.pImmutableSamplers) continue;

    VkWriteDescriptorSet write = {.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET,
                                  .dstSet = descriptors_,
                                  .dstBinding = slot,
                                  .descriptorCount = binding.descriptorCount,
                                  .descriptorType = binding.descriptorType};
    if (holds == Holds::kBuffer) {
      // Taken before DescribeBuffers appends, this is the address where the slot's first info will
      // land.
      write.pBufferInfo = layout.buffer_infos_.data() + layout.buffer_infos_.size();
      DescribeBuffers(slot);
    } else {
      write.pImageInfo = &layout.image_infos_.emplace_back(DescribeImage(slot));
    }
    layout.writes_.push_back(write);
  }
  // Vulkan forbids this update while the set is in use by pending work, hence the exchange of
  // descriptors before each Write().
  layout.core_->vk.vkUpdateDescriptorSets(layout.core_->device,
                                          static_cast<uint32_t>(layout.writes_.size()),
                                          layout.writes_.data(), 0, nullptr);
  changed_ = false;
}

}  // namespace kestrane::gpu::vulkan
