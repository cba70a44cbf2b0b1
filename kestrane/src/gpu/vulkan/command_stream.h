// The command buffer being recorded, the barriers in it, and its submission.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/recycler.h"
#include "kestrane/src/gpu/vulkan/resources.h"

namespace kestrane::gpu::vulkan {

// Outside a pass. These leave the tracked state alone.
void RecordBarrier(const Core& core, VkCommandBuffer commands, const VulkanBuffer& buffer,
                   ResourceState from, ResourceState to);
void RecordBarrier(const Core& core, VkCommandBuffer commands, const VulkanTexture& texture,
                   ResourceState from, ResourceState to);

// The context's thread, except for AddPreamble.
class CommandStream {
 public:
  explicit CommandStream(CorePtr core) : core_(std::move(core)), spare_(*core_) {}
  ~CommandStream();

  [[nodiscard]] bool Initialize();
  VkCommandBuffer commands() const { return current_.commands; }

  // Any thread: work that runs ahead of everything recorded and not yet submitted, such as filling
  // a new resource. What it captures is let go once it has been recorded.
  void AddPreamble(std::function<void(VkCommandBuffer)> record);

  // The next submission waits for this.
  void WaitFor(VkSemaphore semaphore) { wait_ = semaphore; }
  // Submits, and begins a new command buffer.
  void Submit(VkSemaphore signal = VK_NULL_HANDLE);

 private:
  struct Batch {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer preamble = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
  };

  std::optional<Batch> CreateBatch();
  void Begin(VkCommandBuffer commands);
  void RecordPreamble();
  void BeginNextBatch();

  CorePtr core_;
  std::vector<VkCommandPool> pools_;
  Recycler<Batch> spare_;
  Batch current_;
  VkSemaphore wait_ = VK_NULL_HANDLE;

  std::mutex preamble_mutex_;
  std::vector<std::function<void(VkCommandBuffer)>> preamble_;
};

}  // namespace kestrane::gpu::vulkan
