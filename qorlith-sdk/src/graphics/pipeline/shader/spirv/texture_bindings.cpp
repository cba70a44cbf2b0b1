/*
 * Gives each fetch the image or sampler it asks for, declaring a variable on the first request and
 * loading that same variable on later ones. Bindings and variables are kept in parallel vectors,
 * so an index found in one is valid in the other. Images are numbered as they are declared, while
 * samplers wait for a last pass.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_bindings.h"

#include <algorithm>
#include <string>

namespace qor::graphics::spirv {

spv::Id TextureBindings::LoadImage(const SpirvTextureBinding& binding) {
  const size_t position = std::ranges::find(texture_bindings_, binding) - texture_bindings_.begin();
  if (position == texture_bindings_.size()) {
    // The image takes its binding number from the current size of the list, so it is declared
    // before its entry is added. `position` equals the old size and so names the new element.
    texture_variables_.push_back(DeclareImage(binding));
    texture_bindings_.push_back(binding);
  }
  return context_.builder.createLoad(texture_variables_[position].id(), spv::NoPrecision);
}

spv::Id TextureBindings::LoadSampler(SpirvSamplerBinding binding) {
  // Ratios above the cap share one sampler. kUseFetchConstant is a marker, not a ratio, and must
  // pass unchanged.
  if (binding.aniso_filter != AnisoFilter::kUseFetchConstant) {
    binding.aniso_filter = std::min(binding.aniso_filter, AnisoFilter::kMax16To1);
  }
  const size_t position = std::ranges::find(sampler_bindings_, binding) - sampler_bindings_.begin();
  if (position == sampler_bindings_.size()) {
    sampler_variables_.push_back(
        Declare(context_.builder.makeSamplerType(), binding.VariableName()));
    sampler_bindings_.push_back(binding);
  }
  return context_.builder.createLoad(sampler_variables_[position].id(), spv::NoPrecision);
}

// Call it once, after the last LoadImage: with three images, which hold 0 to 2, the samplers start
// at 3.
void TextureBindings::AssignSamplerBindings() {
  int binding = static_cast<int>(texture_bindings_.size());
  for (const Pointer& sampler : sampler_variables_) {
    context_.Decorate(sampler, spv::DecorationBinding, binding++);
  }
}

Pointer TextureBindings::Declare(spv::Id type, const std::string& name) {
  return context_.DeclareResource(spv::StorageClassUniformConstant, type, name,
                                  context_.is_pixel_shader ? kPixelTextureSet : kVertexTextureSet);
}

Pointer TextureBindings::DeclareImage(const SpirvTextureBinding& binding) {
  // A 1D texture has no case of its own: it becomes a 2D array, as a stack does.
  spv::Dim dim = spv::Dim2D;
  if (binding.dimension == TextureDimension::k3D) dim = spv::Dim3D;
  if (binding.dimension == TextureDimension::kCube) dim = spv::DimCube;
  const spv::Id type = context_.builder.makeImageType(
      context_.TypeId(Scalar::kFloat), dim, /*depth=*/false, /*arrayed=*/dim == spv::Dim2D,
      /*ms=*/false, /*sampled=*/1, spv::ImageFormatUnknown);
  const Pointer variable = Declare(type, binding.VariableName());
  context_.Decorate(variable, spv::DecorationBinding, static_cast<int>(texture_bindings_.size()));
  return variable;
}

}  // namespace qor::graphics::spirv
