#pragma once

#include <memory>

#include "kestrane/src/gpu/swap_chain.h"
#include "kestrane/src/gpu/vulkan/context.h"

namespace kestrane::gpu::vulkan {

// Null when the device cannot present to the window.
std::unique_ptr<SwapChain> MakeSwapChain(CorePtr core, VulkanContext& context,
                                         platform::NativeWindow window);

}  // namespace kestrane::gpu::vulkan
