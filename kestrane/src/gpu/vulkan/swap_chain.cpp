/*
 * Presents a context's frames to a window through a Vulkan swap chain, and rebuilds the chain when
 * it no longer suits the window. An image is acquired when the back buffer is first asked for, and
 * held until it is presented. Results of Vulkan's calls, resizes and changes of mode mark the
 * chain stale, and the rebuild waits until no image is held. Two sets of semaphores order the
 * work: one tells that an acquired image may be drawn into, the other that drawing is done and the
 * image may be shown.
 */
#include "kestrane/src/gpu/vulkan/swap_chain.h"

#include <algorithm>

#include "kestrane/src/gpu/vulkan/convert.h"

namespace kestrane::gpu::vulkan {
namespace {

constexpr uint32_t kWantedImages = 3;
constexpr uint32_t kSizeIsOurs = ~0u;  // In a surface's current extent.
// Two seconds, so that a stuck display cannot block the caller for good.
constexpr uint64_t kAcquireLimitNanoseconds = 2'000'000'000;
constexpr PresentMode kDefaultModes[] = {PresentMode::kMailbox, PresentMode::kImmediate};

// Modes other than mailbox and immediate become FIFO, the one that Vulkan requires of every
// surface that can be presented to.
VkPresentModeKHR ToVulkan(PresentMode mode) {
  if (mode == PresentMode::kMailbox) return VK_PRESENT_MODE_MAILBOX_KHR;
  return mode == PresentMode::kImmediate ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

class VulkanSwapChain final : public SwapChain {
 public:
  // The surface belongs to this object from here on, even if Initialize fails. The context is held
  // by reference and must outlive the chain. core_ must stay declared before acquired_signals_,
  // which is built from it.
  VulkanSwapChain(CorePtr core, VulkanContext& context, VkSurfaceKHR surface)
      : core_(std::move(core)), context_(context), surface_(surface), acquired_signals_(*core_) {}

  ~VulkanSwapChain() override {
    // Vulkan wants a surface's swap chain destroyed before the surface itself.
    DestroyChain();
    for (const VkSemaphore semaphore : semaphores_) {
      core_->Retire(core_->vk.vkDestroySemaphore, semaphore);
    }
    vkDestroySurfaceKHR(core_->loader->instance, surface_, nullptr);
  }

  bool Initialize(platform::Size size) {
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(core_->physical_device, core_->queue_family, surface_,
                                         &supported);
    if (!supported || !ChooseFormat()) {
      core_->Error("the device cannot present to this window", "CreateSwapChain");
      return false;
    }
    offered_modes_ = Enumerate<VkPresentModeKHR>([&](auto* count, auto* items) {
      vkGetPhysicalDeviceSurfacePresentModesKHR(core_->physical_device, surface_, count, items);
    });
    width_ = size.width;
    height_ = size.height;
    // Must follow the query of offered_modes_, which it searches, and come before Remake, which
    // builds the chain with the chosen mode.
    SetPresentModes({});
    return Remake();
  }

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  Format format() const override { return format_; }
  PresentMode present_mode() const override { return mode_; }

  // Returns the same image until Present gives it up. If the first try finds the chain out of
  // date, Acquire leaves stale_ set and current_ empty, and the second try remakes the chain and
  // acquires from the new one. Null means that there is nothing to draw into, as with a window
  // without area.
  TextureView* BackBuffer() override {
    // The second try is for a chain that the first found out of date.
    for (int attempt = 0; attempt < 2 && !current_; ++attempt) {
      if (stale_) Remake();
      if (chain_) Acquire();
    }
    return current_ ? images_[*current_]->TargetView() : nullptr;
  }

  void Present() override {
    // A frame that never asked for the back buffer still acquires one here. Without an image the
    // frame is finished all the same, so the context's work goes on while nothing can be shown.
    if (!BackBuffer()) return context_.FinishFrame();
    // Given up before presenting, so the next BackBuffer acquires afresh. The copied index still
    // selects the image and its semaphore below.
    const uint32_t index = *std::exchange(current_, std::nullopt);
    context_.SetTargets({});
    context_.Transition(*images_[index], ResourceState::kPresent);
    // The frame's work signals this semaphore and the present waits on it, so the image is not
    // shown before it is drawn.
    context_.FinishFrame(drawn_signals_[index]);
    if (core_->lost()) return;

    const VkPresentInfoKHR present = {.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                                      .waitSemaphoreCount = 1,
                                      .pWaitSemaphores = &drawn_signals_[index],
                                      .swapchainCount = 1,
                                      .pSwapchains = &chain_,
                                      .pImageIndices = &index};
    Succeeded(core_->vk.vkQueuePresentKHR(core_->queue, &present), "vkQueuePresentKHR");
  }

  void Resize(uint32_t width, uint32_t height) override {
    if (chain_ && width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    stale_ = true;
    // While an image is held, the rebuild is left to the first BackBuffer after it is presented,
    // so that views already handed out stay valid.
    if (!current_) Remake();
  }

  void SetPresentModes(std::span<const PresentMode> preferred) override {
    if (preferred.empty()) preferred = kDefaultModes;
    // Takes the first preferred mode that the surface offers, and FIFO if there is none. With the
    // default list, a surface without mailbox gets immediate if it has that.
    const auto found = std::ranges::find_if(preferred, [&](PresentMode mode) {
      return std::ranges::count(offered_modes_, ToVulkan(mode));
    });
    const PresentMode mode = found == preferred.end() ? PresentMode::kFifo : *found;
    if (mode_.exchange(mode) != mode) stale_ = true;
  }

 private:
  bool ChooseFormat() {
    const auto offered = Enumerate<VkSurfaceFormatKHR>([&](auto* count, auto* items) {
      vkGetPhysicalDeviceSurfaceFormatsKHR(core_->physical_device, surface_, count, items);
    });
    for (const Format format : {Format::kRgba8Unorm, Format::kBgra8Unorm}) {
      // Set before the test, so that on success format_ already holds the match. RGBA wins when
      // both are offered.
      format_ = format;
      if (std::ranges::count(offered, vulkan::ToVulkan(format), &VkSurfaceFormatKHR::format)) {
        return true;
      }
    }
    return false;
  }

  // Notes a chain that no longer suits its window.
  bool Succeeded(VkResult result, std::string_view call) {
    // A suboptimal chain still works: the call counts as done and the rebuild comes later. After a
    // suboptimal acquire this matters, since the image is already ours and its semaphore will be
    // signalled. An outdated chain gives false without an error.
    if (result == VK_SUBOPTIMAL_KHR || result == VK_ERROR_OUT_OF_DATE_KHR) {
      stale_ = true;
      return result == VK_SUBOPTIMAL_KHR;
    }
    // A lost surface is reported once; later calls fail quietly.
    if (result == VK_ERROR_SURFACE_LOST_KHR && std::exchange(surface_lost_, true)) return false;
    // A timeout is not an error code in Vulkan, but it brings no image either, so anything but
    // VK_SUCCESS gives false.
    return core_->Check(result, call) && result == VK_SUCCESS;
  }

  VkSemaphore NewSemaphore() {
    const VkSemaphoreCreateInfo create{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore = VK_NULL_HANDLE;
    core_->Check(core_->vk.vkCreateSemaphore(core_->device, &create, nullptr, &semaphore),
                 "vkCreateSemaphore");
    return semaphores_.emplace_back(semaphore);
  }

  void Acquire() {
    if (core_->lost()) return;
    const std::optional<VkSemaphore> spare = acquired_signals_.Take();
    const VkSemaphore acquired = spare ? *spare : NewSemaphore();
    acquired_signals_.Return(acquired);
    uint32_t index;
    if (!Succeeded(core_->vk.vkAcquireNextImageKHR(core_->device, chain_, kAcquireLimitNanoseconds,
                                                   acquired, VK_NULL_HANDLE, &index),
                   "vkAcquireNextImageKHR")) {
      return;
    }
    // The image can be handed over while the display still reads it, so the drawing has to wait
    // for this semaphore.
    context_.stream().WaitFor(acquired);
    // The old contents are not kept, so the next transition may discard them.
    images_[index]->set_state(ResourceState::kUndefined);
    current_ = index;
  }

  void DestroyChain() {
    if (!chain_) return;
    // The context may still have the held image bound as a target, and it is about to go.
    if (current_) context_.SetTargets({});
    current_.reset();
    images_.clear();
    context_.WaitIdle();
    core_->vk.vkQueueWaitIdle(core_->queue);  // For the presents, which the timeline does not see.
    core_->vk.vkDestroySwapchainKHR(core_->device, std::exchange(chain_, VK_NULL_HANDLE), nullptr);
  }

  // A window without area gets no chain, which is no failure; it stays stale until it has some.
  bool Remake() {
    DestroyChain();
    VkSurfaceCapabilitiesKHR surface;
    if (!Succeeded(
            vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core_->physical_device, surface_, &surface),
            "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
      return false;
    }
    // The surface usually dictates the size. Where it leaves the choice to us, the last known
    // window size is used, cut to the allowed range.
    VkExtent2D extent = surface.currentExtent;
    if (extent.width == kSizeIsOurs) {
      extent = {std::clamp(width(), surface.minImageExtent.width, surface.maxImageExtent.width),
                std::clamp(height(), surface.minImageExtent.height, surface.maxImageExtent.height)};
    }
    if (extent.width == 0 || extent.height == 0) return true;

    uint32_t image_count = std::max(kWantedImages, surface.minImageCount);
    // A maximum of 0 means no limit. With a minimum of 2 and no limit we ask for 3, and with a
    // maximum of 2 for 2.
    if (surface.maxImageCount) image_count = std::min(image_count, surface.maxImageCount);
    const VkSwapchainCreateInfoKHR create = {
        .sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
        .surface = surface_,
        .minImageCount = image_count,
        .imageFormat = vulkan::ToVulkan(format_),
        .imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR,
        .imageExtent = extent,
        .imageArrayLayers = 1,
        .imageUsage = surface.supportedUsageFlags &
                      (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                       VK_IMAGE_USAGE_TRANSFER_DST_BIT),
        .preTransform = surface.currentTransform,
        .compositeAlpha = surface.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
        .presentMode = ToVulkan(mode_),
        .clipped = VK_TRUE};
    VkSwapchainKHR chain;
    if (!Succeeded(core_->vk.vkCreateSwapchainKHR(core_->device, &create, nullptr, &chain),
                   "vkCreateSwapchainKHR")) {
      return false;
    }
    // State changes only once creation has succeeded. After an earlier return there is no chain
    // and stale_ is unchanged, so a stale chain is tried again at the next BackBuffer.
    chain_ = chain;
    width_ = extent.width;
    height_ = extent.height;
    stale_ = false;
    AdoptImages();
    return true;
  }

  void AdoptImages() {
    const TextureDesc desc = {.name = "back buffer",
                              .format = format_,
                              .width = width_,
                              .height = height_,
                              .usage = Usage::kColorTarget};
    for (const VkImage image : Enumerate<VkImage>([&](auto*count, auto*items) {
           core_->vk.vkGetSwapchainImagesKHR(core_->device, chain_, count, items);
         })) {
      // Null for the allocation leaves the image to the swap chain, which destroys it.
      images_.push_back(new VulkanTexture(core_, desc, image, nullptr));
    }
    while (drawn_signals_.size() < images_.size()) drawn_signals_.push_back(NewSemaphore());
  }

  CorePtr core_;
  VulkanContext& context_;
  const VkSurfaceKHR surface_;
  std::vector<VkPresentModeKHR> offered_modes_;
  Format format_ = Format::kUnknown;
  std::atomic<PresentMode> mode_ = PresentMode::kFifo;
  std::atomic<uint32_t> width_ = 0;
  std::atomic<uint32_t> height_ = 0;
  bool stale_ = true;
  bool surface_lost_ = false;

  VkSwapchainKHR chain_ = VK_NULL_HANDLE;
  std::vector<Ref<VulkanTexture>> images_;
  std::optional<uint32_t> current_;  // The image that is ours to draw into.

  std::vector<VkSemaphore> semaphores_;  // All of the two kinds below.
  Recycler<VkSemaphore> acquired_signals_;
  std::vector<VkSemaphore> drawn_signals_;  // One for each image.
};

}  // namespace

std::unique_ptr<SwapChain> MakeSwapChain(CorePtr core, VulkanContext& context,
                                         platform::NativeWindow window) {
  void* surface = nullptr;
  // The pointer is null when the device has no swap chain support, and then no surface is made.
  if (core->vk.vkCreateSwapchainKHR) {
    surface = platform::CreateVulkanSurface(reinterpret_cast<void (*)()>(vkGetInstanceProcAddr),
                                            core->loader->instance, window);
  }
  if (!surface) {
    core->Error("Vulkan has no surface for this window", "CreateSwapChain");
    return nullptr;
  }
  auto chain = std::make_unique<VulkanSwapChain>(std::move(core), context,
                                                 static_cast<VkSurfaceKHR>(surface));
  const platform::Size size = platform::ClientSize(window).value_or(platform::Size{});
  // On failure the unique_ptr destroys the chain, and the surface with it. A window whose size
  // cannot be read starts at 0x0.
  return chain->Initialize(size) ? std::move(chain) : nullptr;
}

}  // namespace kestrane::gpu::vulkan
