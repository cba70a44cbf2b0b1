// Where a texture operation looks: its operand turned into host coordinates, by the size in the
// fetch constant, the instruction's texel offsets and the render scale.

#pragma once

#include <array>
#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"

namespace qor::graphics::spirv {

// A word of the instruction's texture fetch constant.
Value LoadTextureConstantWord(const Context& context, const DecodedTextureFetch& fetch,
                              uint32_t word);

class TextureCoordinates {
 public:
  // Loads what the operation needs, so it must be made outside the branches that use it.
  TextureCoordinates(Context& context, const DecodedTextureFetch& fetch);

  // Three components: normalised coordinates and a layer, a point in a volume, or a direction.
  Value Transform() const;
  // How far the point lies between two texel centres along an axis.
  Value FilterWeight(uint32_t axis) const;

  // For a 3D fetch: the texture is a volume, not a stack of 2D layers.
  const Value& is_volume() const { return is_volume_; }
  // In texels. "tfetch" has it for every axis but a cube's z.
  const Value& size(uint32_t axis) const { return sizes_[axis]; }

 private:
  void ComputeOffsets();
  uint32_t AxesThatNeedSize() const;
  void LoadSizes(uint32_t axes);
  // `value` times the render scale along an axis, or its inverse, if the texture is stored at it.
  Value Rescale(const Value& value, uint32_t axis, bool inverse) const;
  Value TransformPlanar(uint32_t axis) const;
  Value TransformDepth() const;
  Value CubeDirection(const Value& s, const Value& t) const;

  Context& context_;
  const DecodedTextureFetch& fetch_;
  const SourceOperand source_;
  std::array<float, 3> offsets_{};
  std::array<Value, 3> sizes_;
  Value is_volume_;
};

}  // namespace qor::graphics::spirv
