// The images and samplers of a module, each declared when a fetch first needs it.

#pragma once

#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"

namespace qor::graphics::spirv {

class TextureBindings {
 public:
  explicit TextureBindings(Context& context) : context_(context) {}

  // Each returns the id of the loaded object.
  spv::Id LoadImage(const SpirvTextureBinding& binding);
  spv::Id LoadSampler(SpirvSamplerBinding binding);

  // Samplers are bound after the images, whose number is known only at the end.
  void AssignSamplerBindings();

  const std::vector<SpirvTextureBinding>& texture_bindings() const { return texture_bindings_; }
  const std::vector<SpirvSamplerBinding>& sampler_bindings() const { return sampler_bindings_; }

 private:
  Pointer Declare(spv::Id type, const std::string& name);
  Pointer DeclareImage(const SpirvTextureBinding& binding);

  Context& context_;
  std::vector<SpirvTextureBinding> texture_bindings_;
  std::vector<Pointer> texture_variables_;
  std::vector<SpirvSamplerBinding> sampler_bindings_;
  std::vector<Pointer> sampler_variables_;
};

}  // namespace qor::graphics::spirv
