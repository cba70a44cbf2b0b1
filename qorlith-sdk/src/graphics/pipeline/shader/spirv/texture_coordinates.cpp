/*
 * Emits the shader code that turns a fetch's coordinate operand into host coordinates, or into the
 * filter weights of "getWeights". The constructor does the groundwork: it settles whether a 3D
 * fetch meets a volume, works out the texel offsets at translation time and loads the sizes that
 * the opcode needs. Transform and FilterWeight then combine these with the operand, and Rescale
 * allows for textures stored at the render scale.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_coordinates.h"

namespace qor::graphics::spirv {
namespace {

// Hosts round coordinates more coarsely than the console. This nudge, in texels, makes a point on
// the edge between two texels land where the console puts it.
constexpr float kRoundingOffset = 3.0f / 2048;

constexpr uint32_t kSizeWord = 2;
constexpr uint32_t kDimensionWord = 5;
constexpr uint32_t kDimensionBit = 9;

// Each field holds the size minus one.
struct SizeField {
  uint32_t first_bit;
  uint32_t width;
};
constexpr SizeField kSize1D = {0, 24};
constexpr SizeField kSize2D[] = {{0, 13}, {13, 13}, {26, 6}};
constexpr SizeField kSizeVolume[] = {{0, 11}, {11, 11}, {22, 10}};

constexpr uint32_t kZ = 2;
constexpr float kLastCubeFace = xenos::kCubeFaceCount - 1;

}  // namespace

// The second operand names the fetch constant; its index times the words in a constant gives the
// position of its first word.
Value LoadTextureConstantWord(const Context& context, const DecodedTextureFetch& fetch,
                              uint32_t word) {
  return context.LoadFetchConstantWord(fetch.operands[1].index * xenos::kTextureFetchConstantWords +
                                       word);
}

// `is_volume_` must be set before LoadSizes, which reads it to choose between two layouts; it has
// no value unless the fetch is 3D. `fetch` is held by reference and must outlive the object.
TextureCoordinates::TextureCoordinates(Context& context, const DecodedTextureFetch& fetch)
    : context_(context), fetch_(fetch), source_(context, fetch.operands[0]) {
  if (fetch.dimension == TextureDimension::k3D) {
    const Value word = LoadTextureConstantWord(context, fetch, kDimensionWord);
    is_volume_ = Equal(ExtractBits(word, kDimensionBit, 2), TextureDimension::k3D);
  }
  ComputeOffsets();
  LoadSizes(AxesThatNeedSize());
}

Value TextureCoordinates::Transform() const {
  const Value x = TransformPlanar(0);
  if (fetch_.dimension == TextureDimension::k1D) return Compose({x, 0.0f, 0.0f});
  const Value y = TransformPlanar(1);
  if (fetch_.dimension == TextureDimension::k2D) return Compose({x, y, 0.0f});
  if (fetch_.dimension == TextureDimension::k3D) return Compose({x, y, TransformDepth()});
  return CubeDirection(x, y);
}

// The offset already holds the half texel that moves the origin to a texel centre. A normalised x
// of 0.34375 on an unscaled axis of 8 texels is 2.75 texels; less 0.5 and plus the nudge that is
// about 2.251, so the weight is about 0.251. The offset is not rescaled, because `texels` already
// counts stored texels.
Value TextureCoordinates::FilterWeight(uint32_t axis) const {
  const Value coordinate = source_.GetModifiedOperandComponents(1u << axis);
  const Value texels = fetch_.unnormalized_coordinates
                           ? Rescale(coordinate, axis, false)
                           : coordinate * Rescale(sizes_[axis], axis, false);
  return Fract(texels + offsets_[axis]);
}

void TextureCoordinates::ComputeOffsets() {
  // A shift common to all pixels leaves the level unchanged, so the offsets stay 0 here.
  if (fetch_.opcode == FetchOpcode::kGetComputedLod) return;
  offsets_ = {fetch_.offset_x, fetch_.offset_y, fetch_.offset_z};
  // A cube's z names a face, not a position in texels, so it gets neither the nudge nor the half
  // texel.
  const uint32_t texel_axes = fetch_.dimension == TextureDimension::kCube ? 2 : 3;
  for (uint32_t axis = 0; axis < texel_axes; ++axis) {
    offsets_[axis] += kRoundingOffset;
    if (fetch_.opcode == FetchOpcode::kGetWeights) offsets_[axis] -= 0.5f;
  }
}

uint32_t TextureCoordinates::AxesThatNeedSize() const {
  // Indexed by the numeric value of TextureDimension, so a change to that enum must be matched
  // here.
  constexpr uint32_t kAxesByDimension[] = {0b001, 0b011, 0b111, 0b011};
  const uint32_t axes = kAxesByDimension[static_cast<size_t>(fetch_.dimension)];
  switch (fetch_.opcode) {
    case FetchOpcode::kGetWeights:
      return fetch_.unnormalized_coordinates ? 0 : axes & TextureFetchUsedComponents(fetch_);
    case FetchOpcode::kGetComputedLod:
      // Without offsets, normalised x and y pass through as they are. A 3D fetch's z still needs
      // its size, to become a layer of a stack.
      return fetch_.unnormalized_coordinates ? axes : axes & kMaskZ;
    default:
      // The nudge is divided by the size even where the coordinates are normalised.
      return axes;
  }
}

void TextureCoordinates::LoadSizes(uint32_t axes) {
  if (!axes) return;
  const Value word = LoadTextureConstantWord(context_, fetch_, kSizeWord);
  const auto extract = [&](SizeField field) {
    return ExtractBits(word, field.first_bit, field.width);
  };
  for (const uint32_t axis : SetBits(axes)) {
    Value last = extract(fetch_.dimension == TextureDimension::k1D ? kSize1D : kSize2D[axis]);
    // The layout is known only at run time, so both are decoded and one is selected. In a stack,
    // 63 in the six-bit field means 64 layers.
    if (is_volume_) last = Select(is_volume_, extract(kSizeVolume[axis]), last);
    sizes_[axis] = ToFloat(last + 1);
  }
}

// Depth and layers are never scaled. The system constant holds the two factors first and their
// inverses after them, hence the + 2. A fixed scale of 1 or less emits no code.
Value TextureCoordinates::Rescale(const Value& value, uint32_t axis, bool inverse) const {
  if (axis == kZ) return value;
  const TranslatorOptions& options = context_.options;
  const float fixed_scale = axis == 0 ? options.render_scale_x : options.render_scale_y;
  Value factor;
  if (options.render_scale_in_constants) {
    factor = context_.LoadSystem(SystemConstant::kTextureResolutionScale, axis + (inverse ? 2 : 0));
  } else if (fixed_scale > 1.0f) {
    factor = Constant(context_.builder, inverse ? 1.0f / fixed_scale : fixed_scale);
  } else {
    return value;
  }
  // Each fetch constant has its own bit, since scaled and unscaled textures can meet in one
  // shader.
  const Value is_scaled = AnyBitSet(context_.LoadSystem(SystemConstant::kTexturesResolutionScaled),
                                    1u << fetch_.operands[1].index);
  return Select(is_scaled, value * factor, value);
}

Value TextureCoordinates::TransformPlanar(uint32_t axis) const {
  const Value coordinate = source_.GetModifiedOperandComponents(1u << axis);
  if (offsets_[axis] == 0.0f) {
    return fetch_.unnormalized_coordinates ? coordinate / sizes_[axis] : coordinate;
  }
  // An offset counts stored texels, which are smaller in a scaled texture.
  const Value offset = Rescale(Constant(context_.builder, offsets_[axis]), axis, true);
  // `sizes_` counts guest texels. At a render scale of 2, an offset of 1 stored texel on a
  // 256-texel axis adds 0.5 / 256.
  return fetch_.unnormalized_coordinates ? (coordinate + offset) / sizes_[axis]
                                         : coordinate + offset / sizes_[axis];
}

// A volume wants z normalised, and a stack wants it in layers.
Value TextureCoordinates::TransformDepth() const {
  const Value z = source_.GetModifiedOperandComponents(kMaskZ);
  const Value& depth = sizes_[kZ];
  const Value offset = Constant(context_.builder, offsets_[kZ]);
  if (fetch_.unnormalized_coordinates) {
    const Value layer = z + offset;
    return IfOr(
        is_volume_, [&] { return layer / depth; }, layer);
  }
  // With 8 layers and z = 0.5, a volume keeps 0.5 and a stack gets 4, before the offset.
  return IfElse(
      is_volume_, [&] { return z + offset / depth; }, [&] { return z * depth + offset; });
}

// Undoes the "cube" instruction: s and t run from 1 to 2 across the face that z names.
Value TextureCoordinates::CubeDirection(const Value& s, const Value& t) const {
  const Value u = s * 2.0f - 3.0f;
  const Value v = t * 2.0f - 3.0f;
  // The clamp keeps the conversion to an integer in range, and NClamp turns a NaN into a bound
  // too. The fraction is dropped, so 3.7 names face 3.
  const Value face = ToUint(
      NClamp(source_.GetModifiedOperandComponents(kMaskZ) + offsets_[kZ], 0.0f, kLastCubeFace));
  // Bit 0 of the face is the sign and the bits above it the axis. Face 3 is therefore -y: its
  // centre, s = t = 1.5, gives u = v = 0 and the direction (0, -1, 0).
  const Value negative = AnyBitSet(face, 1);
  const Value major = Select(negative, -1.0f, 1.0f);

  Switch axis(face >> 1);
  axis.Case({0}, [&] { return Compose({major, -v, Select(negative, u, -u)}); });
  axis.Case({1}, [&] { return Compose({u, major, Select(negative, -v, v)}); });
  axis.Default([&] { return Compose({Select(negative, -u, u), -v, major}); });
  return axis.End()[0];
}

}  // namespace qor::graphics::spirv
