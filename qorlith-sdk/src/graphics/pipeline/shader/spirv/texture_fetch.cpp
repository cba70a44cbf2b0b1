/*
 * Translates one guest texture instruction into SPIR-V. EmitTextureFetch either stores a level or
 * gradient in the guest state for later fetches, or has Evaluate compute a result, which it pads
 * with zeros and stores. TextureAccess serves the operations that sample or query a texture: its
 * constructor loads bindings, coordinates and signs, and Fetch then chooses a level, samples the
 * unsigned and signed images and converts each component. What is known only at run time, such as
 * signedness or volume against stack, becomes a branch or a select in the shader.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_fetch.h"

#include <array>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_coordinates.h"

namespace qor::graphics::spirv {
namespace {

using xenos::TextureSign;

// Fields of the fetch constant.
constexpr uint32_t kExpAdjustWord = 3;
// The field is read as a signed number, so its six bits span -32 to 31.
constexpr uint32_t kExpAdjustBit = 13;
constexpr uint32_t kExpAdjustWidth = 6;
constexpr uint32_t kFilterWord = 4;
constexpr uint32_t kVolumeMagLinear = 1u << 0;
constexpr uint32_t kVolumeMinLinear = 1u << 1;
constexpr uint32_t kLodBiasBit = 12;
constexpr uint32_t kLodBiasWidth = 10;
// The signed field counts in 32nds of a level: 48 means a bias of 1.5.
constexpr float kLodBiasUnit = 1.0f / 32;
// Keeps the factor that ChooseLevel derives from the bias between 2^-32 and 2^32.
constexpr float kLodBiasLimit = 32.0f;

// Fields of the system constants, for each component.
constexpr uint32_t kSignWidth = 2;
constexpr uint32_t kSwizzleWidth = 3;
constexpr uint32_t kSwizzleIsConstant = 0b100;

// The two images of a texture, and the two samples taken from them, go in this order.
enum Signedness : size_t { kUnsigned, kSigned };
using Images = std::array<spv::Id, 2>;

// How the mip level is chosen: by a level, or by the two gradients.
struct LevelChoice {
  // A value here marks the choice by level; without one, both gradients must be set.
  Value lod;
  Value gradient_x;
  Value gradient_y;
};

// "tfetch" and "getCompTexLOD": the operations that touch the texture.
class TextureAccess {
 public:
  // Derivatives can be measured only in a pixel shader, so elsewhere `has_derivatives_` needs
  // gradients from registers. The values loaded here are used again inside the branches that Fetch
  // and QueryLod emit, so the object must be made before those branches open.
  TextureAccess(Context& context, TextureBindings& bindings, const DecodedTextureFetch& fetch)
      : context_(context),
        builder_(context.builder),
        fetch_(fetch),
        constant_(fetch.operands[1].index),
        has_derivatives_(fetch.use_computed_lod &&
                         (context.is_pixel_shader || fetch.use_register_gradients)),
        geometry_(context, fetch),
        coordinates_(geometry_.Transform()) {
    LoadBindings(bindings);
    // Each constant has 8 bits of signs, and a word holds four constants: the signs of constant 6
    // lie in word 1 from bit 16.
    const Value word = context.LoadSystemWord(SystemConstant::kTextureSwizzledSigns, constant_ / 4);
    signs_ = ExtractBits(word, constant_ % 4 * 4 * kSignWidth, 4 * kSignWidth);
  }

  Value QueryLod() {
    builder_.addCapability(spv::CapabilityImageQuery);
    const auto planar = [&] {
      // A level query takes no array layer, so z is dropped for a 2D array but kept for a cube's
      // direction.
      return QueryLodBySign(images_, IsCube() ? coordinates_ : coordinates_.First(2));
    };
    if (!Is3D()) return planar();
    const auto volume = [&] { return QueryLodBySign(volume_images_, coordinates_); };
    return IfElse(geometry_.is_volume(), volume, planar);
  }

  // One component for each of the mask.
  Value Fetch(uint32_t components) {
    std::array<Value, 4> signs;
    Value all_signed;
    for (const uint32_t i : SetBits(components)) {
      // These signs are in the order of the result, after the swizzle, so component i of the
      // result looks up sign i directly.
      signs[i] = ExtractBits(signs_, i * kSignWidth, kSignWidth);
      const Value is_signed = Equal(signs[i], TextureSign::kSigned);
      is_needed_[kSigned] = Or(is_needed_[kSigned], is_signed);
      all_signed = And(all_signed, is_signed);
    }
    // One component that is not signed is enough to need the unsigned image, which also serves the
    // biased and gamma signs. `components` must not be 0, or `all_signed` would have no value;
    // Evaluate returns early in that case.
    is_needed_[kUnsigned] = Not(all_signed);

    const Values samples = Sample(ChooseLevel());
    const Value swizzle = context_.features.image_view_format_swizzle ? Value() : LoadSwizzle();
    const Value texel = ComposeComponents(components, [&](uint32_t i) {
      return ConvertSign(PickComponent(samples, swizzle, i, signs[i]), signs[i]);
    });
    const Value exponent = ExtractBits(SignedWord(kExpAdjustWord), kExpAdjustBit, kExpAdjustWidth);
    // Ldexp of 1 gives a single factor for all components: an exponent of -2 multiplies the texel
    // by 0.25. It applies after the sign and gamma conversion, which expects the sampled range.
    return texel * Glsl(GLSLstd450Ldexp, Constant(builder_, 1.0f), exponent);
  }

 private:
  bool Is3D() const { return fetch_.dimension == TextureDimension::k3D; }
  bool IsCube() const { return fetch_.dimension == TextureDimension::kCube; }
  Value SignedWord(uint32_t word) const {
    // The word is read as a signed integer so that its bit fields come out with their sign.
    return Bitcast(Scalar::kInt, LoadTextureConstantWord(context_, fetch_, word));
  }

  // Both signednesses are loaded, and for a 3D fetch both kinds of image, because the choice among
  // them falls at run time. Anisotropic filtering works from gradients, so a fetch without them
  // turns it off.
  void LoadBindings(TextureBindings& bindings) {
    // With point mip filtering a host may round the level that it reports.
    const bool is_query = fetch_.opcode == FetchOpcode::kGetComputedLod;
    sampler_ = bindings.LoadSampler({
        .fetch_constant = constant_,
        .mag_filter = fetch_.mag_filter,
        .min_filter = fetch_.min_filter,
        .mip_filter = is_query ? TextureFilter::kLinear : fetch_.mip_filter,
        .aniso_filter = has_derivatives_ ? fetch_.aniso_filter : AnisoFilter::kDisabled,
    });
    const auto load = [&](TextureDimension dimension) {
      return Images{bindings.LoadImage({constant_, dimension, false}),
                    bindings.LoadImage({constant_, dimension, true})};
    };
    images_ = load(IsCube() ? TextureDimension::kCube : TextureDimension::k2D);
    if (Is3D()) volume_images_ = load(TextureDimension::k3D);
  }

  // Must be in the block that uses it.
  spv::Id SampledImage(spv::Id image) const {
    const spv::Id type = builder_.makeSampledImageType(builder_.getTypeId(image));
    return builder_.createBinOp(spv::OpSampledImage, type, image, sampler_);
  }

  Value QueryLodBySign(const Images& images, const Value& coordinates) const {
    const auto query = [&](Signedness signedness) {
      constexpr SpirvType kResult = {Scalar::kFloat, 2};
      const spv::Id levels =
          builder_.createBinOp(spv::OpImageQueryLod, builder_.TypeId(kResult),
                               SampledImage(images[signedness]), coordinates.id());
      // The first component of the query is the mip level that would be accessed; the second is
      // the computed level of detail, relative to the base level.
      return Value(builder_, levels, kResult)[1];
    };
    // The signed image is queried only if all four signs are signed; a mixture goes to the
    // unsigned one.
    return IfElse(
        Equal(signs_, xenos::kAllSigned), [&] { return query(kSigned); },
        [&] { return query(kUnsigned); });
  }

  // Up to three biases add up: the fetch constant's, the register's and the instruction's. Without
  // derivatives ChooseLevel uses the sum as the level itself.
  Value LodBias() const {
    Value bias =
        ToFloat(ExtractBits(SignedWord(kFilterWord), kLodBiasBit, kLodBiasWidth)) * kLodBiasUnit;
    if (fetch_.use_register_lod) bias = bias + context_.guest.var_tfetch_lod.Load();
    return fetch_.lod_bias != 0.0f ? bias + fetch_.lod_bias : bias;
  }

  Value Gradient(const Pointer& guest_register, Value (*derivative)(const Value&),
                 const Value& scale) const {
    const uint32_t count = fetch_.operands[0].component_count;
    Value gradient = fetch_.use_register_gradients ? guest_register.Load().First(count)
                                                   : derivative(coordinates_.First(count));
    // Gradients from registers come in the guest's units, so texels are divided by the size here.
    // Measured ones are taken from `coordinates_`, which Transform has already converted.
    if (fetch_.use_register_gradients && fetch_.unnormalized_coordinates && !IsCube()) {
      gradient = gradient / ComposeComponents((1u << count) - 1,
                                              [&](uint32_t axis) { return geometry_.size(axis); });
    }
    gradient = gradient * scale;
    // A 1D texture is sampled as a 2D array, whose gradients need two components.
    return count == 1 ? Compose({gradient, 0.0f}) : gradient;
  }

  // Explicit gradients cannot be combined with a bias, so the bias scales them.
  LevelChoice ChooseLevel() const {
    const Value bias = LodBias();
    if (!has_derivatives_) return {.lod = bias};
    // Multiplying the gradients by 2^bias moves the level by the bias: a bias of 1 doubles them,
    // which adds 1 to the level.
    const Value scale = Glsl(GLSLstd450Exp2, NClamp(bias, -kLodBiasLimit, kLodBiasLimit));
    const Value x = Gradient(context_.guest.var_tfetch_gradients_h, Ddx, scale);
    const Value y = Gradient(context_.guest.var_tfetch_gradients_v, Ddy, scale);
    if (!IsCube()) return {.gradient_x = x, .gradient_y = y};

    // A face is two units wide.
    const auto length = [](const Value& v) {
      return GlslAs({Scalar::kFloat}, GLSLstd450Length, v);
    };
    // A cube is sampled by level, not by gradients. On a face 256 texels wide, a gradient of
    // length 1/64 gives 1/64 * 256 * 0.5 = 2 texels per pixel, so level 1.
    return {.lod = Glsl(GLSLstd450Log2, NMax(length(x), length(y)) * geometry_.size(0) * 0.5f)};
  }

  Values Sample(const LevelChoice& level) const {
    if (!Is3D()) return SampleBySign(images_, coordinates_, level);
    return IfElse(
        geometry_.is_volume(), [&] { return SampleBySign(volume_images_, coordinates_, level); },
        [&] { return SampleStack(level); });
  }

  Value SampleImage(spv::Id image, const Value& coordinates, const LevelChoice& level) const {
    constexpr SpirvType kTexel = {Scalar::kFloat, 4};
    // The level is explicit in every stage: samples stand inside run-time branches, where implicit
    // derivatives may be undefined, and a vertex shader has none at all.
    spv::Instruction& sample =
        builder_.Append(spv::OpImageSampleExplicitLod, builder_.TypeId(kTexel),
                        {SampledImage(image), coordinates.id()});
    // The operands must match the mask and its order: a level, or the horizontal gradient and then
    // the vertical one. The loop leaves out those without a value.
    sample.addImmediateOperand(level.lod ? spv::ImageOperandsLodMask : spv::ImageOperandsGradMask);
    for (const Value& operand : {level.lod, level.gradient_x, level.gradient_y}) {
      if (operand) sample.addIdOperand(operand.id());
    }
    return {builder_, sample.getResultId(), kTexel};
  }

  // An image that no component needs is not sampled. With `first`, the result lies `weight` of the
  // way from those samples to the new ones.
  Values SampleBySign(const Images& images, const Value& coordinates, const LevelChoice& level,
                      const Values& first = {}, const Value& weight = {}) const {
    Values samples;
    for (const Signedness signedness : {kUnsigned, kSigned}) {
      const auto sample = [&] {
        const Value texel = SampleImage(images[signedness], coordinates, level);
        // The blend is inside the branch, so an image that is skipped costs no arithmetic either.
        // From 0.2 to 0.6 with a weight of 0.25 it gives 0.3.
        return weight ? first[signedness] + (texel - first[signedness]) * weight : texel;
      };
      // An unsampled image still fills its slot, so that `samples` can be indexed by Signedness.
      // PickComponent goes by the same signs that set `is_needed_`, so it does not select these
      // zeros.
      samples.push_back(IfOr(is_needed_[signedness], sample, Constant(builder_, 0.0f, 4)));
    }
    return samples;
  }

  // Whether layers are blended, where that is known only at run time; else no value.
  Value DynamicLayerBlending(const LevelChoice& level) const {
    const auto is_linear = [&](TextureFilter filter, uint32_t constant_bit) {
      return filter == TextureFilter::kUseFetchConstant
                 ? AnyBitSet(LoadTextureConstantWord(context_, fetch_, kFilterWord), constant_bit)
                 : Constant(builder_, filter == TextureFilter::kLinear);
    };
    const TextureFilter mag = fetch_.vol_mag_filter;
    const TextureFilter min = fetch_.vol_min_filter;
    if (!has_derivatives_) {
      // With the level given outright there are no gradients to compare, and the magnification
      // filter alone decides.
      return mag == TextureFilter::kUseFetchConstant ? is_linear(mag, kVolumeMagLinear) : Value();
    }
    // If both filters are fixed and agree, nothing is left for run time, and SampleStack takes the
    // answer from `vol_mag_filter`.
    if (mag != TextureFilter::kUseFetchConstant && min != TextureFilter::kUseFetchConstant &&
        (mag == TextureFilter::kLinear) == (min == TextureFilter::kLinear)) {
      return {};
    }
    Value layers_per_pixel = NMax(level.gradient_x[2], level.gradient_y[2]);
    if (!fetch_.unnormalized_coordinates) layers_per_pixel = layers_per_pixel * geometry_.size(2);
    // Below 1 the magnification filter decides, and from 1 up the minification filter.
    return Select(Less(layers_per_pixel, 1.0f), is_linear(mag, kVolumeMagLinear),
                  is_linear(min, kVolumeMinLinear));
  }

  // Hosts do not filter between the layers of an array, so the shader does.
  Values SampleStack(LevelChoice level) const {
    // This must come before the gradients are cut to two components: it reads their z, which the
    // gradients of a 2D array do not have.
    const Value is_blended = DynamicLayerBlending(level);
    if (!level.lod) level = {{}, level.gradient_x.First(2), level.gradient_y.First(2)};
    Value z = coordinates_[2];
    if (is_blended) z = Select(is_blended, z - 0.5f, z);

    // The host rounds a layer to the nearest one, but an unblended fetch wants the layer that z
    // lies in: 2.75 must give 2, not 3.
    const Value layer = Floor(z);
    const Values first = SampleBySign(images_, coordinates_.WithComponents(kMaskZ, layer), level);
    const auto blend = [&] {
      return SampleBySign(images_, coordinates_.WithComponents(kMaskZ, layer + 1.0f), level, first,
                          Fract(z));
    };
    // The second layer is sampled inside the branch, so an invocation that does not blend samples
    // one layer only.
    if (is_blended) return IfOr(is_blended, blend, first);
    return fetch_.vol_mag_filter == TextureFilter::kLinear ? blend() : first;
  }

  Value LoadSwizzle() const {
    // Two constants share a word, with 12 bits each, so an odd one is shifted down. Bits above its
    // four selectors may remain; PickComponent extracts only the three it needs.
    const Value word = context_.LoadSystemWord(SystemConstant::kTextureSwizzles, constant_ / 2);
    return constant_ % 2 == 0 ? word : word >> 4 * kSwizzleWidth;
  }

  // `swizzle` is no value where the image view has applied it.
  Value PickComponent(const Values& samples, const Value& swizzle, uint32_t component,
                      const Value& sign) const {
    const Value is_signed = Equal(sign, TextureSign::kSigned);
    if (!swizzle) {
      return Select(is_signed, samples[kSigned][component], samples[kUnsigned][component]);
    }
    // The selector of component 2 is in bits 6 to 8. It is known only at run time, so the
    // component is extracted by a dynamic index. `sign` belongs to the result component, not to
    // the one that the selector names.
    const Value selector = ExtractBits(swizzle, component * kSwizzleWidth, kSwizzleWidth);
    const auto constant = [&] { return Select(AnyBitSet(selector, 1), 1.0f, 0.0f); };
    const auto sampled = [&] {
      return Emit(spv::OpVectorExtractDynamic, {Scalar::kFloat},
                  {Select(is_signed, samples[kSigned], samples[kUnsigned]), selector & 3});
    };
    return IfElse(AnyBitSet(selector, kSwizzleIsConstant), constant, sampled);
  }

  // A biased component goes from the range 0 to 1 to the range -1 to 1, so 0.5 becomes 0. A sign
  // without a case leaves the component as it is.
  static Value ConvertSign(const Value& component, const Value& sign) {
    Switch signs(sign);
    signs.Case({TextureSign::kUnsignedBiased}, [&] { return component * 2.0f - 1.0f; });
    signs.Case({TextureSign::kGamma}, [&] { return PwlGammaToLinear(component, false); });
    return signs.End({component})[0];
  }

  Context& context_;
  SpirvBuilder& builder_;
  const DecodedTextureFetch& fetch_;
  const uint32_t constant_;
  const bool has_derivatives_;
  // Must stay declared before `coordinates_`, which is initialised from it: members are built in
  // the order of their declarations.
  const TextureCoordinates geometry_;
  const Value coordinates_;
  spv::Id sampler_ = spv::NoResult;
  Images images_{};  // 2D arrays or cubes.
  Images volume_images_{};
  Value signs_;
  // Indexed by Signedness. Fetch sets both before it samples; QueryLod does not use them.
  std::array<Value, 2> is_needed_;
};

// The query relies on implicit derivatives, which only a pixel shader has, and it cannot take a
// given level or gradients. In those cases an error is reported and the result has no value.
Value GetComputedLod(Context& context, TextureBindings& bindings,
                     const DecodedTextureFetch& fetch) {
  if (!context.is_pixel_shader || !fetch.use_computed_lod || fetch.use_register_gradients) {
    context.report_error("getCompTexLOD used with explicit LOD or gradients - contradicts MSDN",
                         false);
    return {};
  }
  return TextureAccess(context, bindings, fetch).QueryLod();
}

// (du/dx, du/dy, dv/dx, dv/dy). Vertex shaders have no neighbours to measure against.
Value GetGradients(Context& context, const DecodedTextureFetch& fetch, uint32_t components) {
  if (!context.is_pixel_shader) return {};
  const SourceOperand source(context, fetch.operands[0]);
  return ComposeComponents(components, [&](uint32_t i) {
    // Component 2 has i / 2 = 1 and i % 2 = 0, so it is dv/dx.
    const Value coordinate = source.GetModifiedOperandComponents(1u << (i / 2));
    return i % 2 == 0 ? Ddx(coordinate) : Ddy(coordinate);
  });
}

Value GetWeights(Context& context, const DecodedTextureFetch& fetch, uint32_t components) {
  // The weights come from the operand and the constants alone, so no image or sampler is declared
  // for them.
  const TextureCoordinates coordinates(context, fetch);
  return ComposeComponents(components,
                           [&](uint32_t axis) { return coordinates.FilterWeight(axis); });
}

// One component for each of the mask, or no value.
Value Evaluate(Context& context, TextureBindings& bindings, const DecodedTextureFetch& fetch,
               uint32_t components) {
  // Returning here also keeps an operation whose result is unused from declaring images and
  // samplers.
  if (!components) return {};
  switch (fetch.opcode) {
    case FetchOpcode::kTextureFetch:
      return TextureAccess(context, bindings, fetch).Fetch(components);
    case FetchOpcode::kGetComputedLod:
      return GetComputedLod(context, bindings, fetch);
    case FetchOpcode::kGetGradients:
      return GetGradients(context, fetch, components);
    case FetchOpcode::kGetWeights:
      return GetWeights(context, fetch, components);
    default:
      // An operation without a case gives no value, which EmitTextureFetch passes on to
      // StoreResult without padding.
      return {};
  }
}

// The stored values stay for later fetches: LodBias adds the level if `use_register_lod` is set,
// and Gradient reads the gradients if `use_register_gradients` is. Call it only for opcodes that
// SetsFetchState accepts, since whatever is neither kSetLod nor kSetGradientH counts as the
// vertical gradient.
void SetFetchState(Context& context, const DecodedTextureFetch& fetch) {
  const SourceOperand source(context, fetch.operands[0]);
  const GuestState& guest = context.guest;
  if (fetch.opcode == FetchOpcode::kSetLod) {
    return guest.var_tfetch_lod.Store(source.GetModifiedOperandComponents(kMaskX));
  }
  // Three components are stored whatever the texture's dimension; the fetch that reads them takes
  // as many as its operand has.
  const bool is_horizontal = fetch.opcode == FetchOpcode::kSetGradientH;
  (is_horizontal ? guest.var_tfetch_gradients_h : guest.var_tfetch_gradients_v)
      .Store(source.GetModifiedOperandComponents(kMaskX | kMaskY | kMaskZ));
}

}  // namespace

void EmitTextureFetch(Context& context, TextureBindings& bindings,
                      const DecodedTextureFetch& fetch) {
  if (SetsFetchState(fetch.opcode)) return SetFetchState(context, fetch);
  if (fetch.opcode_name.empty()) context.report_error("Unknown texture fetch operation", true);
  if (fetch.opcode == FetchOpcode::kGetBorderColorFraction) {
    context.report_error("getBCF is unimplemented", false);
  }

  // The weight between mip levels is not computed. What is not computed reads as 0.
  const uint32_t computed =
      TextureFetchUsedComponents(fetch) & ~(fetch.opcode == FetchOpcode::kGetWeights ? kMaskW : 0);
  Value value = Evaluate(context, bindings, fetch, computed);
  // An operation's components start at x, so the missing ones are the last.
  const uint32_t missing = std::popcount(UsedResultComponents(fetch.result) & ~computed);
  // A "getWeights" that uses all four components computes the mask 0b0111, so one zero is appended
  // for w.
  if (value && missing) value = Compose({value, Constant(context.builder, 0.0f, missing)});
  StoreResult(context, fetch.result, value);
}

}  // namespace qor::graphics::spirv
