// A shader for the SPIR-V translator, which records here the textures and samplers that the host
// must bind. They are the same for every modification.

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/shader.h"

namespace qor::graphics {

struct SpirvTextureBinding {
  uint32_t fetch_constant = 0;
  // k2D is a 2D array image, which also serves 1D and stacked fetches; k1D never occurs.
  TextureDimension dimension = TextureDimension::k2D;
  bool is_signed = false;

  constexpr uint32_t Pack() const {
    return fetch_constant | static_cast<uint32_t>(dimension) << 5 | uint32_t{is_signed} << 7;
  }
  static constexpr SpirvTextureBinding Unpack(uint32_t word) {
    return {word & 31, static_cast<TextureDimension>(word >> 5 & 3), (word >> 7 & 1) != 0};
  }
  // In the module: xe_texture3_2d_u.
  std::string VariableName() const;
  bool operator==(const SpirvTextureBinding&) const = default;
};

// The instruction's overrides of the fetch constant's filters.
struct SpirvSamplerBinding {
  uint32_t fetch_constant = 0;
  TextureFilter mag_filter = TextureFilter::kUseFetchConstant;
  TextureFilter min_filter = TextureFilter::kUseFetchConstant;
  TextureFilter mip_filter = TextureFilter::kUseFetchConstant;
  AnisoFilter aniso_filter = AnisoFilter::kUseFetchConstant;

  constexpr uint32_t Pack() const {
    return fetch_constant | static_cast<uint32_t>(mag_filter) << 5 |
           static_cast<uint32_t>(min_filter) << 7 | static_cast<uint32_t>(mip_filter) << 9 |
           static_cast<uint32_t>(aniso_filter) << 11;
  }
  static constexpr SpirvSamplerBinding Unpack(uint32_t word) {
    return {word & 31, static_cast<TextureFilter>(word >> 5 & 3),
            static_cast<TextureFilter>(word >> 7 & 3), static_cast<TextureFilter>(word >> 9 & 3),
            static_cast<AnisoFilter>(word >> 11 & 7)};
  }
  // In the module: xe_sampler3_lpf_a16.
  std::string VariableName() const;
  bool operator==(const SpirvSamplerBinding&) const = default;
};

class SpirvShader : public Shader {
 public:
  class SpirvTranslation : public Translation {
   public:
    using Translation::Translation;

    // A copy of the module as words.
    std::vector<uint32_t> Words() const;
  };

  using Shader::Shader;

  // Packed bindings in binding order: the images count from 0 and the samplers follow them.
  // Complete, and safe to read on any thread, once any translation has come out valid.
  const std::vector<uint32_t>& texture_binding_words() const { return texture_binding_words_; }
  const std::vector<uint32_t>& sampler_binding_words() const { return sampler_binding_words_; }
  // Bit n: a texture binding uses fetch constant n.
  uint32_t used_texture_mask() const { return used_texture_mask_; }

 protected:
  std::unique_ptr<Translation> CreateTranslation(uint64_t modification) override;

 private:
  friend class SpirvShaderTranslator;

  // The first caller fills the lists, and later ones wait until it has: each of them goes on to
  // publish a translation, whose user reads the lists.
  void StoreBindings(std::span<const SpirvTextureBinding> textures,
                     std::span<const SpirvSamplerBinding> samplers);

  std::once_flag bindings_stored_;
  std::vector<uint32_t> texture_binding_words_;
  std::vector<uint32_t> sampler_binding_words_;
  uint32_t used_texture_mask_ = 0;
};

}  // namespace qor::graphics
