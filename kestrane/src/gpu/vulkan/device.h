#pragma once

#include <memory>

#include "kestrane/src/gpu/vulkan/core.h"

namespace kestrane::gpu::vulkan {

// Null on failure.
std::unique_ptr<Device> MakeDevice(CorePtr core, const DeviceOptions& options);

}  // namespace kestrane::gpu::vulkan
