/*
 * Builds the list of resources that pipelines in the shared layout bind, from the counts in
 * kStagePlaces, and tells which shaders fit it. Textures and samplers get their names from
 * PlaceName, stage by stage.
 */
#include "kestrane/src/pipelines/resource_names.h"

#include <algorithm>

#include "kestrane/src/spirv/names.h"

namespace kestrane {

std::string PlaceName(size_t stage, bool texture, uint32_t index) {
  return NameOfPlace(kStagePlaces[stage].prefix, texture, index);
}

std::vector<gpu::Resource> SharedLayoutResources(const gpu::Limits& limits) {
  // Each stage has the shared memory and four constant blocks before its places: 5 + 8 + 8 = 21
  // entries for vertex, 5 + 32 + 16 = 53 for pixel, 74 in all.
  std::vector<gpu::Resource> resources;
  for (size_t index = 0; index < kStageCount; ++index) {
    const StagePlaces& places = kStagePlaces[index];
    resources.push_back({places.stage, std::string(kSharedMemoryName),
                         gpu::ResourceKind::kReadBuffer,
                         qor::graphics::SharedMemoryBindingCount(limits.max_storage_buffer_range)});
    for (const std::string_view name :
         {kSystemConstantsName, kFloatConstantsName, kBoolLoopConstantsName, kFetchConstantsName}) {
      resources.push_back({places.stage, std::string(name), gpu::ResourceKind::kConstants});
    }
    for (uint32_t i = 0; i < places.textures; ++i) {
      resources.push_back({places.stage, PlaceName(index, true, i), gpu::ResourceKind::kTexture});
    }
    for (uint32_t i = 0; i < places.samplers; ++i) {
      resources.push_back({places.stage, PlaceName(index, false, i), gpu::ResourceKind::kSampler});
    }
  }
  return resources;
}

bool ShaderFitsSignature(const gpu::Shader* shader) {
  return !shader || std::ranges::none_of(shader->resources(), [](const gpu::Resource& resource) {
    // A name with one of these prefixes was not replaced by a place name, and one such resource is
    // enough to refuse the shader.
    return resource.name.starts_with("xe_texture") || resource.name.starts_with("xe_sampler");
  });
}

}  // namespace kestrane
