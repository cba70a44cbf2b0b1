/*
 * Keeps a copy of a shader's SPIR-V words and finds, by reflection, the resources it declares and
 * where their set and binding numbers stand in those words. Creation reflects at once, so a module
 * that cannot be parsed is refused before anyone holds it. Later the words can be copied and
 * patched for a given layout, without parsing them again.
 */
#include "kestrane/src/gpu/vulkan/shader.h"

#include <fmt/core.h>

#include <spirv_cross/spirv_cross.hpp>

namespace kestrane::gpu::vulkan {
namespace {

// Incremented before use, so the first id is 1 and 0 belongs to no shader.
std::atomic<uint64_t> last_shader_id;

}  // namespace

Ref<VulkanShader> VulkanShader::Create(Core& core, ShaderStage stage,
                                       std::span<const uint32_t> spirv, std::string_view name) {
  Ref<VulkanShader> shader = new VulkanShader(stage, spirv, name);
  try {
    // SPIRV-Cross reports a malformed module by throwing. The Ref already owns the half-filled
    // shader and frees it on the way out.
    shader->Reflect();
  } catch (const std::exception& error) {
    core.Error(fmt::format("shader '{}' is not sound: {}", name, error.what()), "CreateShader");
    return nullptr;
  }
  return shader;
}

VulkanShader::VulkanShader(ShaderStage stage, std::span<const uint32_t> spirv,
                           std::string_view name)
    : stage_(stage), name_(name), id_(++last_shader_id), words_(spirv.begin(), spirv.end()) {}

void VulkanShader::Reflect() {
  const spirv_cross::Compiler module(words_);
  const spirv_cross::ShaderResources declared = module.get_shader_resources();
  const auto active = module.get_active_interface_variables();
  has_push_constants_ = !declared.push_constant_buffers.empty();

  // Adds one entry to resources_ and one to places_, which must stay parallel: Uses and WordsFor
  // take the same index for both. A block goes by the name of its struct type, and by the
  // variable's name if that is empty.
  const auto add = [&](const spirv_cross::Resource& found, ResourceKind kind) {
    const spirv_cross::SPIRType& type = module.get_type(found.type_id);
    const bool is_block = type.basetype == spirv_cross::SPIRType::Struct;
    std::string name = is_block ? module.get_name(found.base_type_id) : "";
    if (name.empty()) name = module.get_name(found.id);
    resources_.push_back({stage_, std::move(name), kind, type.array.empty() ? 1 : type.array[0]});

    Place& place = places_.emplace_back(Place{.used = active.contains(found.id)});
    // An offset stays 0 if the decoration is missing. Word 0 of a module is its magic number, so 0
    // cannot be a real place.
    module.get_binary_offset_for_decoration(found.id, spv::DecorationDescriptorSet, place.set_word);
    module.get_binary_offset_for_decoration(found.id, spv::DecorationBinding, place.binding_word);
  };
  for (const auto& found : declared.uniform_buffers) add(found, ResourceKind::kConstants);
  for (const auto& found : declared.storage_buffers) {
    const bool read_only = module.get_buffer_block_flags(found.id).get(spv::DecorationNonWritable);
    add(found, read_only ? ResourceKind::kReadBuffer : ResourceKind::kStorageBuffer);
  }
  for (const auto& found : declared.separate_images) add(found, ResourceKind::kTexture);
  for (const auto& found : declared.separate_samplers) add(found, ResourceKind::kSampler);
  for (const auto& found : declared.sampled_images) add(found, ResourceKind::kSampledTexture);
  for (const auto& found : declared.storage_images) add(found, ResourceKind::kStorageImage);
}

// Patches a copy, so one shader can serve several layouts. Every resource goes to set 0, and its
// binding is looked up by stage and name.
std::vector<uint32_t> VulkanShader::WordsFor(const BindingLayout& layout) const {
  std::vector<uint32_t> words = words_;
  for (size_t i = 0; i < resources_.size(); ++i) {
    const Place& place = places_[i];
    if (place.set_word) words[place.set_word] = 0;
    if (place.binding_word) words[place.binding_word] = layout.Find(stage_, resources_[i].name);
  }
  return words;
}

}  // namespace kestrane::gpu::vulkan
