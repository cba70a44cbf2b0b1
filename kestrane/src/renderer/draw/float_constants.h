// Packs the float constants that a shader reads, and corrects those that the game's profile knows
// to depend on the size of a resolved texture, which the host may keep larger than the game does.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/renderer/draw/draw_bindings.h"
#include "kestrane/src/renderer/draw/vertex_constants.h"

namespace kestrane {

class FloatConstants {
 public:
  using Shader = qor::graphics::SpirvShader;

  FloatConstants(const qor::graphics::RegisterFile& registers, DrawBindings& bindings)
      : registers_(registers), bindings_(bindings) {}

  void SetCorrections(const Profile& profile);

  // Writes ConstantUsage::float_count constants, in ascending order, and never reads them back.
  void Pack(const Shader& shader, FloatConstant* packed);
  void Copy(const Shader& vertex_shader, VertexConstants& copy);

 private:
  static constexpr uint8_t KindBit(Profile::ShaderKind kind) {
    return uint8_t{1} << static_cast<uint8_t>(kind);
  }
  const uint32_t* Words(const Shader& shader, uint32_t constant) const;
  // Applies the first entry of each list that fits the shader.
  void Correct(const Shader& shader, FloatConstant* packed);
  // The texture, if the profile's entry is about this shader's stage, constants and textures.
  const ResolvedTexture* TextureOf(const Shader& shader, Profile::ShaderKind kind,
                                   uint32_t first_constant, uint32_t count, uint32_t fetch_slot);
  // Both are true when they changed `packed`.
  bool Correct(const Shader& shader, const Profile::TextureSizeConstant& entry,
               FloatConstant* packed);
  bool Correct(const Shader& shader, const Profile::TexelOffsetConstants& entry,
               FloatConstant* packed);

  const qor::graphics::RegisterFile& registers_;
  DrawBindings& bindings_;
  std::span<const Profile::TextureSizeConstant> texture_sizes_;
  std::span<const Profile::TexelOffsetConstants> texel_offsets_;
  // Of the kinds of shader that some entry is about: the others' constants are only copied.
  uint8_t corrected_kinds_ = 0;
  bool size_logged_ = false;
  bool offsets_logged_ = false;
  bool not_offsets_logged_ = false;
};

}  // namespace kestrane
