// The layer's enumerations in Vulkan's terms.
#pragma once

#include <volk.h>

#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/usage.h"

namespace kestrane::gpu::vulkan {

// Gives VK_FORMAT_UNDEFINED for a format that has no counterpart in the table.
VkFormat ToVulkan(Format format);
VkPrimitiveTopology ToVulkan(Topology topology);
VkCullModeFlags ToVulkan(CullMode mode);
VkCompareOp ToVulkan(CompareFunc func);
VkStencilOp ToVulkan(StencilOp op);
VkBlendFactor ToVulkan(BlendFactor factor);
VkBlendOp ToVulkan(BlendOp op);
// Whatever is neither vertex nor pixel counts as compute.
VkShaderStageFlagBits ToVulkan(ShaderStage stage);

VkImageAspectFlags AspectsOf(Format format);

// One side of a barrier.
struct Access {
  VkPipelineStageFlags stages;
  VkAccessFlags access;
  // For images only, since a buffer has no layout.
  VkImageLayout layout;
};
Access TextureAccess(ResourceState state);
// Differs from TextureAccess only for kRead, which adds uniform, index and vertex reads.
Access BufferAccess(ResourceState state);

}  // namespace kestrane::gpu::vulkan
