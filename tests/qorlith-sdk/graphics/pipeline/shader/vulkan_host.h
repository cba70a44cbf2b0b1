// Just enough Vulkan to run one draw or dispatch at a time without a window. It is apart from the
// renderer's GPU layer because it enables what the renderer never does: stores from every stage,
// clip distances, demotion. Whatever fails here throws.

#pragma once

#include <volk.h>
// After volk, which declares Vulkan for it.
#include <vk_mem_alloc.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qor::graphics::test {

struct HostBuffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  std::span<std::byte> bytes;
};

struct HostImage {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkImageAspectFlags aspect = 0;
  VkExtent3D extent{};
  uint32_t layers = 1;
};

struct ImageShape {
  VkImageViewType type = VK_IMAGE_VIEW_TYPE_2D;
  VkFormat format = VK_FORMAT_R32G32B32A32_SFLOAT;
  VkExtent3D extent{1, 1, 1};
  uint32_t layers = 1;
  uint32_t levels = 1;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkImageUsageFlags usage = 0;
};

// One binding of a descriptor set.
struct Descriptor {
  VkDescriptorType type;
  std::vector<VkDescriptorBufferInfo> buffers;
  VkDescriptorImageInfo image{};
};
using DescriptorSets = std::vector<std::vector<Descriptor>>;

struct RasterPass {
  std::span<const uint32_t> vertex_shader;
  std::span<const uint32_t> pixel_shader;
  HostImage color;
  HostImage depth;
  VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
  VkSampleMask sample_mask = UINT32_MAX;
  uint32_t strip_vertex_count = 0;
};

// The one device of the test program.
class VulkanHost {
 public:
  static VulkanHost& Get();

 private:
  friend class HostJob;
  VulkanHost();

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  VmaAllocator allocator_ = VK_NULL_HANDLE;
};

// Commands, each ordered after the last, and the objects that they use, which live as long as it.
class HostJob {
 public:
  HostJob();
  HostJob(const HostJob&) = delete;
  ~HostJob();

  // Mapped, and not cleared.
  HostBuffer MakeBuffer(size_t size);
  HostBuffer MakeBuffer(std::span<const std::byte> contents);
  HostImage MakeImage(const ImageShape& shape);
  VkSampler MakeSampler(VkFilter filter);

  void Upload(const HostImage& image, uint32_t level, std::span<const std::byte> texels);
  // Clears the colour to `clear` and the depth to 1 first.
  void Draw(const RasterPass& pass, const DescriptorSets& sets, float clear);
  void Dispatch(std::span<const uint32_t> shader, const DescriptorSets& sets, uint32_t count);
  void Resolve(const HostImage& source, const HostImage& target);
  // The buffer is filled once the job has run.
  HostBuffer Download(const HostImage& image, size_t texel_size);
  void Run();

 private:
  template <typename Handle, typename Info>
  Handle Make(VkResult (*create)(VkDevice, const Info*, const VkAllocationCallbacks*, Handle*),
              void (*destroy)(VkDevice, Handle, const VkAllocationCallbacks*), const Info& info);
  void Barrier();
  VkPipelineShaderStageCreateInfo MakeStage(VkShaderStageFlagBits stage,
                                            std::span<const uint32_t> words);
  VkPipelineLayout BindDescriptors(VkPipelineBindPoint point, const DescriptorSets& sets);
  void BindPipeline(VkPipelineBindPoint point, VkPipeline pipeline);
  VkPipeline MakeGraphicsPipeline(const RasterPass& pass, VkPipelineLayout layout);

  VulkanHost& host_;
  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  std::vector<std::function<void()>> destructors_;
};

}  // namespace qor::graphics::test
