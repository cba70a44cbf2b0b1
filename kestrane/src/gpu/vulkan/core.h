// What every object of a device shares, and keeps alive: the Vulkan device, its memory, the count
// of submissions, and the handles that wait for the GPU before they can be destroyed.
#pragma once

#include <volk.h>
// After volk, which declares Vulkan for it.
#include <vk_mem_alloc.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kestrane/src/gpu/instance.h"

namespace kestrane::gpu::vulkan {

// The VkInstance, and where its messages go.
struct Loader {
  ~Loader();

  void Report(Severity severity, std::string_view message, std::string_view source) const;
  // Reports a failure of the Vulkan function `call`.
  bool Check(VkResult result, std::string_view call) const;

  InstanceOptions options;
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool can_present = false;
};

// Vulkan's two-call way of listing things. `call` takes a count and an array.
template <typename T, typename Call>
std::vector<T> Enumerate(Call call) {
  uint32_t count = 0;
  call(&count, static_cast<T*>(nullptr));
  std::vector<T> items(count);
  call(&count, items.data());
  items.resize(count);
  return items;
}

// Any thread, except where a member says otherwise.
class Core {
 public:
  Core(std::shared_ptr<const Loader> loader, VkPhysicalDevice physical_device, VkDevice device,
       uint32_t queue_family, AdapterInfo info);
  Core(const Core&) = delete;
  ~Core();

  // Makes the allocator and the timeline.
  [[nodiscard]] bool Initialize();

  void Error(std::string_view message, std::string_view source) const {
    loader->Report(Severity::kError, message, source);
  }
  // Reports a failure, and notes a lost device.
  bool Check(VkResult result, std::string_view call);
  bool lost() const { return lost_; }

  // The number that the work now being recorded will be submitted under.
  uint64_t next_submission() const { return next_submission_; }
  // The context's thread: the submission has been made, or never will be.
  void NoteSubmitted() { ++next_submission_; }
  void NoteSubmissionFailed();
  // On a lost device, everything counts as completed.
  uint64_t CompletedSubmission();
  void WaitForSubmission(uint64_t submission);

  // Runs `destroy` once the GPU has finished all the work recorded so far.
  void Retire(std::function<void()> destroy);
  template <typename Handle>
  void Retire(void (*destroy)(VkDevice, Handle, const VkAllocationCallbacks*), Handle handle) {
    if (handle) Retire([device = device, destroy, handle] { destroy(device, handle, nullptr); });
  }
  void DestroyRetired();

  // For devices without dynamic rendering. It loads and stores every target.
  VkRenderPass RenderPassFor(const TargetFormats& formats);

  const std::shared_ptr<const Loader> loader;
  const VkPhysicalDevice physical_device;
  const VkDevice device;
  const uint32_t queue_family;
  const AdapterInfo info;
  VolkDeviceTable vk{};
  VkPhysicalDeviceLimits limits{};
  VmaAllocator allocator = nullptr;
  VkQueue queue = VK_NULL_HANDLE;         // The context's thread only.
  VkSemaphore timeline = VK_NULL_HANDLE;  // Its value is the last completed submission.

 private:
  struct Retired {
    uint64_t submission;
    std::function<void()> destroy;
  };

  std::atomic<uint64_t> next_submission_ = 1;
  std::atomic<bool> lost_ = false;
  std::mutex mutex_;
  std::deque<Retired> retired_;
  std::map<TargetFormats, VkRenderPass> render_passes_;
};

using CorePtr = std::shared_ptr<Core>;

}  // namespace kestrane::gpu::vulkan
