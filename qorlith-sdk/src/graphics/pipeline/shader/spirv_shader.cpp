/*
 * Names the textures and samplers of a translated shader, creates its translations, and keeps one
 * packed list of its bindings for all of them.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"

#include <fmt/format.h>

#include <algorithm>

namespace qor::graphics {

std::string SpirvTextureBinding::VariableName() const {
  // The first two dimensions share a name because 1D fetches use a 2D array image.
  constexpr std::string_view kDimensionNames[] = {"2d", "2d", "3d", "cube"};
  return fmt::format("xe_texture{}_{}_{}", fetch_constant,
                     kDimensionNames[static_cast<size_t>(dimension)], is_signed ? 's' : 'u');
}

std::string SpirvSamplerBinding::VariableName() const {
  const auto letter = [](TextureFilter filter) { return "plbf"[static_cast<size_t>(filter)]; };
  std::string name = fmt::format("xe_sampler{}_{}{}{}", fetch_constant, letter(mag_filter),
                                 letter(min_filter), letter(mip_filter));
  if (aniso_filter != AnisoFilter::kUseFetchConstant) {
    // Enum value 0 gives 0, 1 gives 1 and 5 gives 16.
    name += fmt::format("_a{}", (1u << static_cast<uint32_t>(aniso_filter)) >> 1);
  }
  return name;
}

std::vector<uint32_t> SpirvShader::SpirvTranslation::Words() const {
  // The binary must be a whole number of words, because the copy below takes every byte.
  std::vector<uint32_t> words(translated_binary().size() / sizeof(uint32_t));
  std::ranges::copy(translated_binary(), reinterpret_cast<uint8_t*>(words.data()));
  return words;
}

std::unique_ptr<Shader::Translation> SpirvShader::CreateTranslation(uint64_t modification) {
  return std::make_unique<SpirvTranslation>(*this, modification);
}

void SpirvShader::StoreBindings(std::span<const SpirvTextureBinding> textures,
                                std::span<const SpirvSamplerBinding> samplers) {
  std::call_once(bindings_stored_, [&] {
    for (const SpirvTextureBinding& texture : textures) {
      texture_binding_words_.push_back(texture.Pack());
      // Signed and unsigned bindings of one fetch constant share a bit. The constant must be below
      // 32.
      used_texture_mask_ |= 1u << texture.fetch_constant;
    }
    for (const SpirvSamplerBinding& sampler : samplers) {
      sampler_binding_words_.push_back(sampler.Pack());
    }
  });
}

}  // namespace qor::graphics
