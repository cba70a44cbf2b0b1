/*
 * Makes one transfer buffer straight from Vulkan and gives it memory of its own. The constructor
 * creates the buffer, asks what memory it needs, allocates from the first type that fits and binds
 * it at offset 0. The handle then serves copy commands, while Map gives the CPU's view of the same
 * bytes. The device must outlive the object, and the GPU must be done with the buffer before it is
 * destroyed.
 */
#pragma once

#include <volk.h>

#include "benchmarks/harness.h"
#include "kestrane/src/gpu/device.h"

namespace benchmarks {

// A buffer made without the GPU layer, for baselines. Call volkLoadDevice first.
class RawBuffer {
 public:
  RawBuffer(const kestrane::gpu::NativeHandles& handles, VkDeviceSize size,
            VkMemoryPropertyFlags properties)
      : device_(static_cast<VkDevice>(handles.device)) {
    const VkBufferCreateInfo info{
        .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
        .size = size,
        .usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT};
    Require(vkCreateBuffer(device_, &info, nullptr, &buffer_) == VK_SUCCESS, "a buffer");
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(device_, buffer_, &needs);
    VkPhysicalDeviceMemoryProperties offered;
    vkGetPhysicalDeviceMemoryProperties(static_cast<VkPhysicalDevice>(handles.physical_device),
                                        &offered);
    for (uint32_t type = 0; type < offered.memoryTypeCount && !memory_; ++type) {
      // Bit n of the mask allows type n: with 0b0110, type 0 is skipped and type 2 passes.
      if (!(needs.memoryTypeBits >> type & 1)) continue;
      // Every requested property must be present; extra ones do no harm.
      if ((offered.memoryTypes[type].propertyFlags & properties) != properties) continue;
      const VkMemoryAllocateInfo allocation{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO, nullptr,
                                            needs.size, type};
      vkAllocateMemory(device_, &allocation, nullptr, &memory_);
    }
    // memory_ is still null here if no type fitted.
    Require(memory_ && vkBindBufferMemory(device_, buffer_, memory_, 0) == VK_SUCCESS,
            "its memory");
  }

  ~RawBuffer() {
    vkDestroyBuffer(device_, buffer_, nullptr);
    vkFreeMemory(device_, memory_, nullptr);
  }

  VkBuffer handle() const { return buffer_; }

  void* Map() {
    void* data = nullptr;
    // Needs host-visible memory that is not mapped yet. Nothing unmaps it, as vkFreeMemory does so
    // implicitly.
    Require(vkMapMemory(device_, memory_, 0, VK_WHOLE_SIZE, 0, &data) == VK_SUCCESS, "a mapping");
    return data;
  }

 private:
  VkDevice device_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
};

}  // namespace benchmarks
