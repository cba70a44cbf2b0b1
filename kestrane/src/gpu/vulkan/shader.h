// A shader's words, and what reflection found in them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"

namespace kestrane::gpu::vulkan {

class VulkanShader final : public Shader {
 public:
  static Ref<VulkanShader> Create(Core& core, ShaderStage stage, std::span<const uint32_t> spirv,
                                  std::string_view name);

  const std::string& name() const override { return name_; }
  ShaderStage stage() const override { return stage_; }
  std::span<const Resource> resources() const override { return resources_; }

  // Whether the code uses a resource that it declares.
  bool Uses(size_t resource) const { return places_[resource].used; }
  bool has_push_constants() const { return has_push_constants_; }
  // Never that of another shader, living or dead.
  uint64_t id() const { return id_; }

  // The module with each resource bound at its slot of a layout that lists them all.
  std::vector<uint32_t> WordsFor(const BindingLayout& layout) const;

 private:
  // Where in the words a resource's numbers are; 0 for one that it lacks.
  struct Place {
    uint32_t set_word = 0;
    uint32_t binding_word = 0;
    bool used = false;
  };

  VulkanShader(ShaderStage stage, std::span<const uint32_t> spirv, std::string_view name);
  void Reflect();

  ShaderStage stage_;
  std::string name_;
  uint64_t id_;
  std::vector<uint32_t> words_;
  std::vector<Resource> resources_;
  std::vector<Place> places_;
  bool has_push_constants_ = false;
};

}  // namespace kestrane::gpu::vulkan
