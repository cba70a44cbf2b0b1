// From a pipeline's description to a VkPipeline. Any thread; null on failure.
#pragma once

#include <memory>
#include <string>

#include "kestrane/src/gpu/vulkan/pipeline.h"

namespace kestrane::gpu::vulkan {

inline constexpr VkGraphicsPipelineLibraryFlagBitsEXT kLibraryParts[] = {
    VK_GRAPHICS_PIPELINE_LIBRARY_VERTEX_INPUT_INTERFACE_BIT_EXT,
    VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT,
    VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT,
    VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_OUTPUT_INTERFACE_BIT_EXT,
};
inline constexpr VkGraphicsPipelineLibraryFlagsEXT kWholePipeline = 0;

// `part` is one of kLibraryParts, or kWholePipeline.
std::unique_ptr<PipelineHandle> CompileGraphics(const CorePtr& core,
                                                const GraphicsPipelineDesc& desc,
                                                const VulkanLayout& layout,
                                                VkGraphicsPipelineLibraryFlagsEXT part);
std::unique_ptr<PipelineHandle> CompileCompute(const CorePtr& core, const ComputePipelineDesc& desc,
                                               const VulkanLayout& layout);
std::unique_ptr<PipelineHandle> LinkParts(const CorePtr& core, const VulkanLayout& layout,
                                          std::vector<std::shared_ptr<const PipelineHandle>> parts);

// Equal for two descriptions exactly when that part of one can serve the other.
std::string PartKey(const GraphicsPipelineDesc& desc, const VulkanLayout& layout,
                    VkGraphicsPipelineLibraryFlagBitsEXT part);

}  // namespace kestrane::gpu::vulkan
