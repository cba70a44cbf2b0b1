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

  const std::vector<SpirvTextureBinding>& textures() const { return textures_; }
  const std::vector<SpirvSamplerBinding>& samplers() const { return samplers_; }

 private:
  Pointer Declare(spv::Id type, const std::string& name);
  Pointer DeclareImage(const SpirvTextureBinding& binding);

  Context& context_;
  std::vector<SpirvTextureBinding> textures_;
  std::vector<Pointer> texture_variables_;
  std::vector<SpirvSamplerBinding> samplers_;
  std::vector<Pointer> sampler_variables_;
};

}  // namespace qor::graphics::spirv
