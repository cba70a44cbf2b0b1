// The names by which game pipelines bind their resources, and the layout that most of them share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrane/src/gpu/adapter.h"
#include "kestrane/src/gpu/shader.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader_interface.h"

namespace kestrane {

inline constexpr std::string_view kSharedMemoryName = "XeSharedMemory";
inline constexpr std::string_view kSystemConstantsName = "XeSystemConstants";
inline constexpr std::string_view kFloatConstantsName = "XeFloatConstants";
inline constexpr std::string_view kBoolLoopConstantsName = "XeBoolLoopConstants";
inline constexpr std::string_view kFetchConstantsName = "XeFetchConstants";
inline constexpr std::string_view kMotionConstantsName = "XeMotionConstants";

// A stage's textures and samplers in the shared layout.
struct StagePlaces {
  gpu::ShaderStage stage;
  uint32_t descriptor_set;  // Where the translator puts them.
  std::string_view prefix;
  uint32_t textures;
  uint32_t samplers;
};

// Arrays by stage have these two places.
inline constexpr size_t kVertexStage = 0;
inline constexpr size_t kPixelStage = 1;
inline constexpr size_t kStageCount = 2;

inline constexpr std::array<StagePlaces, kStageCount> kStagePlaces = {{
    {gpu::ShaderStage::kVertex, qor::graphics::kVertexTextureSet, "xe_vs_", 8, 8},
    {gpu::ShaderStage::kPixel, qor::graphics::kPixelTextureSet, "xe_ps_", 32, 16},
}};

// xe_ps_t3, xe_vs_s0.
std::string PlaceName(size_t stage, bool texture, uint32_t index);

std::vector<gpu::Resource> SharedLayoutResources(const gpu::Limits& limits);

// False for a shader whose textures could not be named by place. A null shader fits.
bool ShaderFitsSignature(const gpu::Shader* shader);

}  // namespace kestrane
