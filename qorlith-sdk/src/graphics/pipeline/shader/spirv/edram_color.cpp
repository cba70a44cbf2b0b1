// Blending and the colour write of the interlock path.

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/edram.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"

namespace qor::graphics::spirv {
namespace {

using xenos::BlendFactor;
using xenos::BlendOp;

// A blend word holds these fields for the colour in its low half, and for alpha in its high half.
constexpr uint32_t kSourceFactorBit = 0;
// The operation sits between the two factors: 0x0706 has source factor 6, operation 0 and
// destination factor 7.
constexpr uint32_t kOperationBit = 5;
constexpr uint32_t kDestinationFactorBit = 8;
constexpr uint32_t kFactorWidth = 5;
constexpr uint32_t kOperationWidth = 3;
constexpr uint32_t kAlphaHalfBit = 16;
// Source times one plus destination times zero.
constexpr uint32_t kNoBlending = 0x00010001;

// The range of the colour components, or of alpha, in targets that have one.
struct TargetRange {
  Value is_clamped;
  Value minimum;
  Value maximum;

  // NaN becomes zero first, because FClamp leaves its result undefined for a NaN.
  Value ApplyRenderTargetClamp(const Value& value) const {
    const auto clamp = [&] { return Glsl(GLSLstd450FClamp, NanToZero(value), minimum, maximum); };
    return IfOr(is_clamped, clamp, value);
  }
};

// A colour as one blend equation sees it: its own components (rgb, or alpha again) and its alpha.
struct BlendInput {
  Value own;
  Value alpha;
};

// One half of the blend state. WriteBlended keeps two of these, for rgb and for alpha, and must
// fill all three inputs before it asks for a result. Only the destination changes from sample to
// sample.
struct BlendEquation {
  Value control;
  TargetRange range;
  BlendInput source;
  BlendInput destination;
  BlendInput constant;

  Value BlendColorComponents() const {
    const Value operation = ExtractBits(control, kOperationBit, kOperationWidth);
    Switch operations(operation);
    // Minimum and maximum take the colours as they are; the factors and the clamping of the terms
    // play no part.
    operations.Case({BlendOp::kMin},
                    [&] { return Glsl(GLSLstd450FMin, source.own, destination.own); });
    operations.Case({BlendOp::kMax},
                    [&] { return Glsl(GLSLstd450FMax, source.own, destination.own); });
    operations.Default([&] { return Combine(operation); });
    return operations.End()[0];
  }

  // Both terms are emitted ahead of the switch, so that each of its cases can use them.
  Value Combine(const Value& operation) const {
    const Value source_term = Term(source.own, kSourceFactorBit);
    const Value destination_term = Term(destination.own, kDestinationFactorBit);
    Switch operations(operation);
    operations.Case({BlendOp::kSubtract}, [&] { return source_term - destination_term; });
    operations.Case({BlendOp::kReverseSubtract}, [&] { return destination_term - source_term; });
    operations.Default([&] { return source_term + destination_term; });
    return operations.End()[0];
  }

  // A factor of zero gives zero even for an infinity or a NaN.
  Value Term(const Value& value, uint32_t factor_bit) const {
    // Each product is clamped by itself, but their sum is not: in a range of 0 to 1, terms of 0.8
    // and 0.7 leave Combine as 1.5.
    const Value factor = ExtractBits(control, factor_bit, kFactorWidth);
    return IfOr(
        NotEqual(factor, BlendFactor::kZero),
        [&] { return range.ApplyRenderTargetClamp(Scale(value, factor)); },
        Operand(0.0f).Like(value));
  }

  // A factor without a case, such as one, leaves the value as it is. Zero would do the same, which
  // is why Term has to filter it out first.
  Value Scale(const Value& value, const Value& factor) const {
    struct FactorPair {
      BlendFactor plain;
      BlendFactor inverted;
      Value input;
    };
    const FactorPair pairs[] = {
        {BlendFactor::kSrcColor, BlendFactor::kOneMinusSrcColor, source.own},
        {BlendFactor::kSrcAlpha, BlendFactor::kOneMinusSrcAlpha, source.alpha},
        {BlendFactor::kDstColor, BlendFactor::kOneMinusDstColor, destination.own},
        {BlendFactor::kDstAlpha, BlendFactor::kOneMinusDstAlpha, destination.alpha},
        {BlendFactor::kConstantColor, BlendFactor::kOneMinusConstantColor, constant.own},
        {BlendFactor::kConstantAlpha, BlendFactor::kOneMinusConstantAlpha, constant.alpha},
    };
    Switch factors(factor);
    // With a source alpha of 0.25, kSrcAlpha scales a destination of 0.8 to 0.2, and
    // kOneMinusSrcAlpha scales it to 0.6.
    for (const FactorPair& pair : pairs) {
      factors.Case({pair.plain}, [&] { return value * pair.input; });
      factors.Case({pair.inverted}, [&] { return value * OneMinus(pair.input); });
    }
    factors.Case({BlendFactor::kSrcAlphaSaturate},
                 [&] { return value * NMin(source.alpha, OneMinus(destination.alpha)); });
    return factors.End({value})[0];
  }
};

// Writes one target. The constructor already emits code, the loads that all samples share, so Emit
// must follow in the same block or in one nested within it.
class ColorWrite {
 public:
  ColorWrite(Context& context, const EdramPixel& pixel, const Value& coverage, uint32_t target,
             const Value& keep_mask)
      : context_(context),
        pixel_(pixel),
        coverage_(coverage),
        target_(target),
        keep_mask_(keep_mask),
        color_(LoadBiasedColor(context, target)),
        format_(context.LoadSystem(SystemConstant::kEdramRtFormatFlags, target)),
        is_64_bit_(AnyBitSet(format_, EdramFormatFlag::k64Bit)),
        address_(pixel.ColorAddress(
            context.LoadSystem(SystemConstant::kEdramRtBaseDwordsScaled, target), is_64_bit_)) {}

  // The blend state is known only when the draw runs, so both paths are emitted. Blending always
  // needs the old colour, while the other path can often do without it.
  void Emit() const {
    const Value blend = context_.LoadSystem(SystemConstant::kEdramRtBlendFactorsOps, target_);
    IfElse(
        NotEqual(blend, kNoBlending), [&] { WriteBlended(blend); }, [&] { WriteUnblended(); });
  }

 private:
  // The loop runs while the shader is built and leaves four ifs in a row, so whatever the callback
  // emits appears four times.
  void ForEachCoveredSample(auto write) const {
    for (uint32_t sample = 0; sample < kMaxSampleCount; ++sample) {
      If(AnyBitSet(coverage_, CoveredBit(sample)),
         [&] { write(pixel_.AddEdramSampleOffset(address_, sample, is_64_bit_)); });
    }
  }

  // The word after a 32-bit sample belongs to its neighbour, so a second word is read only for
  // 64-bit formats and is zero otherwise.
  Value LoadSample(const Value& address) const {
    const auto second_word = [&] { return pixel_.Word(address + 1).Load(); };
    return Compose({pixel_.Word(address).Load(),
                    IfOr(is_64_bit_, second_word, Constant(context_.builder, 0u))});
  }

  void StoreSample(const Value& address, const Value& words) const {
    pixel_.Word(address).Store(words[0]);
    // With a 32-bit format at 4X, an unconditional store here would overwrite sample 2 while
    // writing sample 0.
    If(is_64_bit_, [&] { pixel_.Word(address + 1).Store(words[1]); });
  }

  // A set bit keeps the old colour: with a mask of 0xFF000000, old 0x11223344 and new 0xAABBCCDD
  // give 0x11BBCCDD.
  Value ApplyKeepMask(const Value& old_words, const Value& new_words) const {
    return (old_words & keep_mask_) | (new_words & ~keep_mask_);
  }

  void WriteUnblended() const {
    // The packed colour is the same for all samples, so it is computed once, before the branches
    // that use it.
    const Value words = PackEdramColor(color_, format_);
    const auto merge = [&](const Value& address) {
      StoreSample(address, ApplyKeepMask(LoadSample(address), words));
    };
    // With no bits to keep, the samples are overwritten without being read.
    const auto overwrite = [&](const Value& address) { StoreSample(address, words); };
    IfElse(
        Any(NotEqual(keep_mask_, 0)), [&] { ForEachCoveredSample(merge); },
        [&] { ForEachCoveredSample(overwrite); });
  }

  void WriteBlended(const Value& blend) const {
    // The order is rgb minimum, alpha minimum, rgb maximum, alpha maximum.
    const Value limits = context_.LoadSystem(SystemConstant::kEdramRtClamp, target_);
    BlendEquation rgb{blend,
                      {AnyBitSet(format_, EdramFormatFlag::kClampColor), limits[0], limits[2]}};
    // The shift moves the alpha fields to the bits where the rgb fields were, so the same field
    // constants serve both equations.
    BlendEquation alpha{blend >> kAlphaHalfBit,
                        {AnyBitSet(format_, EdramFormatFlag::kClampAlpha), limits[1], limits[3]}};
    // In the alpha equation a colour factor means alpha, so alpha is passed as both members.
    const auto set = [&](BlendInput BlendEquation::*input, const Value& own,
                         const Value& its_alpha) {
      rgb.*input = {own, its_alpha};
      alpha.*input = {its_alpha, its_alpha};
    };
    // The source and the constant are clamped to the target's range before blending; the
    // destination is used as it was unpacked.
    const auto set_clamped = [&](BlendInput BlendEquation::*input, const Value& color) {
      const Value own = rgb.range.ApplyRenderTargetClamp(color.First(3));
      set(input, own, alpha.range.ApplyRenderTargetClamp(color[3]));
    };
    // Neither input depends on the sample, so both are set ahead of the loop.
    set_clamped(&BlendEquation::constant, context_.LoadSystem(SystemConstant::kEdramBlendConstant));
    set_clamped(&BlendEquation::source, color_);

    // Each pass replaces the destination in both equations, so a sample's result has to be emitted
    // before the next pass begins.
    ForEachCoveredSample([&](const Value& address) {
      const Value old_words = LoadSample(address);
      const Value destination = UnpackEdramColor(old_words, format_);
      set(&BlendEquation::destination, destination.First(3), destination[3]);
      const Value blended = Compose({rgb.BlendColorComponents(), alpha.BlendColorComponents()});
      StoreSample(address, ApplyKeepMask(old_words, PackEdramColor(blended, format_)));
    });
  }

  Context& context_;
  const EdramPixel& pixel_;
  const Value coverage_;
  const uint32_t target_;
  // One word for each word of a sample; bits set here survive the write.
  const Value keep_mask_;
  const Value color_;
  const Value format_;
  const Value is_64_bit_;
  const Value address_;
};

}  // namespace

// Two tests at run time can skip the work: the guest program must have written the target on the
// path it took, and the keep mask must leave at least one bit to change. ColorWrite is constructed
// inside both, so its loads are skipped as well.
void EmitEdramColorWrite(Context& context, const EdramPixel& pixel, const Value& coverage,
                         uint32_t target) {
  const auto write_unless_masked = [&] {
    // Each target has two words: target 1 uses words 2 and 3. For a 32-bit target the second can
    // influence only which path is taken, since StoreSample drops the second word.
    const Value keep_mask =
        Compose({context.LoadSystemWord(SystemConstant::kEdramRtKeepMask, 2 * target),
                 context.LoadSystemWord(SystemConstant::kEdramRtKeepMask, 2 * target + 1)});
    If(Any(NotEqual(keep_mask, UINT32_MAX)),
       [&] { ColorWrite(context, pixel, coverage, target, keep_mask).Emit(); });
  };
  If(AnyBitSet(context.exports.var_fsi_color_written.Load(), 1u << target), write_unless_masked,
     kLikely);
}

}  // namespace qor::graphics::spirv
