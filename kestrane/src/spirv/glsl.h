// Compiles the renderer's own shaders. Any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/gpu/enums.h"

namespace kestrane {

// GLSL 450 for Vulkan, without #include, to SPIR-V 1.3. An error is logged under `name` and gives
// no words. A stage that is neither vertex nor compute compiles as a pixel shader.
std::vector<uint32_t> CompileGlsl(gpu::ShaderStage stage, std::string_view source,
                                  std::string_view name);

// The shader of that source; null on failure.
gpu::Ref<gpu::Shader> CreateGlslShader(gpu::Device& device, gpu::ShaderStage stage,
                                       std::string_view source, std::string_view name);

}  // namespace kestrane
