/*
 * Keeps a Vulkan device alive, tracks how far the GPU has come, and delays destruction until it is
 * done. Submissions are numbered from 1, and the timeline semaphore carries the number of the last
 * one completed. Retire files a destroy function under the number now being recorded, and
 * DestroyRetired runs those that the timeline has passed. Results go through Check, which turns
 * the first device loss into a lasting flag; from then on waits end early and all submitted work
 * counts as completed.
 */
#include "kestrane/src/gpu/vulkan/core.h"

#include <fmt/core.h>

#include <limits>

#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

// How long a wait goes on before it looks whether the device has been lost meanwhile.
constexpr uint64_t kWaitSliceNanoseconds = 100'000'000;

// The initial and final layouts are equal, so the pass makes no transition: the image must already
// be in the layout that TextureAccess gives for the state. The cast of `samples` works because
// Vulkan's sample bits equal their counts, 4 being VK_SAMPLE_COUNT_4_BIT.
VkAttachmentDescription KeptAttachment(Format format, uint32_t samples, ResourceState state) {
  const VkImageLayout layout = TextureAccess(state).layout;
  return {.format = ToVulkan(format),
          .samples = static_cast<VkSampleCountFlagBits>(samples),
          .loadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
          .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
          .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD,
          .stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE,
          .initialLayout = layout,
          .finalLayout = layout};
}

}  // namespace

Loader::~Loader() {
  // The messenger is a child of the instance and must go first. The tests matter after a failed
  // start, when the handles are null and the functions may not be loaded.
  if (messenger) vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
  if (instance) vkDestroyInstance(instance, nullptr);
}

void Loader::Report(Severity severity, std::string_view message, std::string_view source) const {
  if (options.on_message) options.on_message(severity, message, source);
}

bool Loader::Check(VkResult result, std::string_view call) const {
  // Vulkan's errors are negative. Positive codes such as VK_TIMEOUT (2) pass as success.
  if (result >= VK_SUCCESS) return true;
  Report(Severity::kError, fmt::format("Vulkan error {}", static_cast<int>(result)), call);
  return false;
}

Core::Core(std::shared_ptr<const Loader> loader, VkPhysicalDevice physical_device, VkDevice device,
           uint32_t queue_family, AdapterInfo info)
    : loader(std::move(loader)),
      physical_device(physical_device),
      device(device),
      queue_family(queue_family),
      info(std::move(info)) {
  // Must precede any call through `vk`, including the one on the next line.
  volkLoadDeviceTable(&vk, device);
  vk.vkGetDeviceQueue(device, queue_family, 0, &queue);
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(physical_device, &properties);
  limits = properties.limits;
}

Core::~Core() {
  // Once the device is idle, every retired entry may go whatever its number. The allocator and the
  // device come last, because the handles above them belong to the device.
  vk.vkDeviceWaitIdle(device);
  for (const Retired& retired : retired_) retired.destroy();
  for (const auto& [formats, pass] : render_passes_) vk.vkDestroyRenderPass(device, pass, nullptr);
  vk.vkDestroySemaphore(device, timeline, nullptr);
  vmaDestroyAllocator(allocator);
  vk.vkDestroyDevice(device, nullptr);
}

bool Core::Initialize() {
  const VmaVulkanFunctions functions = {.vkGetInstanceProcAddr = vkGetInstanceProcAddr,
                                        .vkGetDeviceProcAddr = vkGetDeviceProcAddr};
  const VmaAllocatorCreateInfo allocator_info = {.physicalDevice = physical_device,
                                                 .device = device,
                                                 .pVulkanFunctions = &functions,
                                                 .instance = loader->instance,
                                                 .vulkanApiVersion = VK_API_VERSION_1_2};
  // The initial value is left at 0. As numbering starts at 1, a reading of 0 means that nothing
  // has completed.
  const VkSemaphoreTypeCreateInfo type = {.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO,
                                          .semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE};
  const VkSemaphoreCreateInfo semaphore = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &type};
  return Check(vmaCreateAllocator(&allocator_info, &allocator), "vmaCreateAllocator") &&
         Check(vk.vkCreateSemaphore(device, &semaphore, nullptr, &timeline), "vkCreateSemaphore");
}

bool Core::Check(VkResult result, std::string_view call) {
  if (result != VK_ERROR_DEVICE_LOST) return loader->Check(result, call);
  // The exchange lets one caller alone report the loss, even if several threads meet it together.
  if (!lost_.exchange(true)) Error("the device is lost: nothing more will be drawn", call);
  return false;
}

void Core::NoteSubmissionFailed() {
  // The device may be sound (it ran out of memory, say) and still using what a loss sets free.
  WaitForSubmission(next_submission_ - 1);
  // The timeline will never reach this submission, so nobody may wait for it.
  Check(VK_ERROR_DEVICE_LOST, "vkQueueSubmit");
}

uint64_t Core::CompletedSubmission() {
  uint64_t value = 0;
  if (!lost_) {
    Check(vk.vkGetSemaphoreCounterValue(device, timeline, &value), "vkGetSemaphoreCounterValue");
  }
  // Reads the flag again, as the query itself may have found the loss. With 8 as the next number,
  // a lost device answers 7.
  return lost_ ? next_submission_ - 1 : value;
}

void Core::WaitForSubmission(uint64_t submission) {
  const VkSemaphoreWaitInfo wait = {.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO,
                                    .semaphoreCount = 1,
                                    .pSemaphores = &timeline,
                                    .pValues = &submission};
  // If the device is already lost, the loop is skipped and Check lets VK_TIMEOUT pass without a
  // report.
  VkResult result = VK_TIMEOUT;
  while (result == VK_TIMEOUT && !lost_) {
    result = vk.vkWaitSemaphores(device, &wait, kWaitSliceNanoseconds);
  }
  Check(result, "vkWaitSemaphores");
}

void Core::Retire(std::function<void()> destroy) {
  // The number is read under the lock and never falls, so the queue stays sorted by submission.
  const std::lock_guard lock(mutex_);
  retired_.push_back({next_submission_, std::move(destroy)});
}

void Core::DestroyRetired() {
  const uint64_t completed = CompletedSubmission();
  const std::lock_guard lock(mutex_);
  // With 5 completed and entries for 4, 5 and 6, the first two go and the loop stops at 6. The
  // functions run under the lock, so they must not call Retire or RenderPassFor.
  for (; !retired_.empty() && retired_.front().submission <= completed; retired_.pop_front()) {
    retired_.front().destroy();
  }
}

VkRenderPass Core::RenderPassFor(const TargetFormats& formats) {
  const std::lock_guard lock(mutex_);
  // A new key inserts a null pass, to be filled below. The lock is held throughout, so two threads
  // cannot make the same pass twice.
  VkRenderPass& pass = render_passes_[formats];
  if (pass) return pass;

  std::vector<VkAttachmentDescription> attachments;
  const auto attach = [&](Format format, ResourceState state) -> VkAttachmentReference {
    // An empty slot takes no attachment. With colour 0, no colour 1 and a depth target, the
    // references are 0, unused and 1, so a framebuffer must list its views as packed here, colours
    // before depth.
    if (format == Format::kUnknown) return {VK_ATTACHMENT_UNUSED};
    attachments.push_back(KeptAttachment(format, formats.samples, state));
    return {static_cast<uint32_t>(attachments.size() - 1), attachments.back().initialLayout};
  };
  VkAttachmentReference colors[kMaxColorTargets];
  for (uint32_t i = 0; i < kMaxColorTargets; ++i) {
    colors[i] = attach(formats.colors[i], ResourceState::kColorTarget);
  }
  const VkAttachmentReference depth = attach(formats.depth, ResourceState::kDepthTarget);

  const VkSubpassDescription subpass = {.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                        .colorAttachmentCount = formats.color_count(),
                                        .pColorAttachments = colors,
                                        .pDepthStencilAttachment = &depth};
  const VkRenderPassCreateInfo create = {
      .sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
      .attachmentCount = static_cast<uint32_t>(attachments.size()),
      .pAttachments = attachments.data(),
      .subpassCount = 1,
      .pSubpasses = &subpass};
  Check(vk.vkCreateRenderPass(device, &create, nullptr, &pass), "vkCreateRenderPass");
  return pass;
}

}  // namespace kestrane::gpu::vulkan
