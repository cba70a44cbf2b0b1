/*
 * Emits the shader code that judges an alpha value, either against a reference or as a sample
 * mask. PassesAlphaTest takes the compare function from the flags word and leaves all functions
 * but "always" and "not equal" to PassesComparison. AlphaToCoverage reads the pixel's dither
 * level, picks a threshold table by the MSAA mode and has CoveredSamples set a bit for each
 * threshold that alpha reaches. Both load alpha at the point where they are emitted, so the
 * guest's colour export has to come first.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alpha.h"

#include <span>

namespace qor::graphics::spirv {
namespace {

using xenos::CompareFunction;
using xenos::MsaaSamples;

// In the console's sample order.
struct SampleThreshold {
  // The threshold at dither level 0; the other levels lower it.
  float alpha;
  // Used for SampleOrder::kHost only. In console order the bit is the entry's index in its table.
  uint32_t host_bit;
};
constexpr SampleThreshold kOneSample[] = {{1.0f, 0}};
constexpr SampleThreshold kTwoSamples[] = {{0.5f, 1}, {1.0f, 0}};
// Chosen when msaa_2x_native is off: in host order the pair takes bits 0 and 3, so full coverage
// is 0b1001.
constexpr SampleThreshold kTwoSamplesOfFour[] = {{0.5f, 0}, {1.0f, 3}};
constexpr SampleThreshold kFourSamples[] = {{0.75f, 0}, {0.25f, 2}, {0.5f, 1}, {1.0f, 3}};

constexpr uint32_t kDitherWidth = 2;

Value LoadAlpha(const Context& context) {
  return context.exports.color_targets[0].At({3}).Load();
}

// The four dither levels divide the step between two thresholds.
Value CoveredSamples(const Value& alpha, const Value& dither,
                     std::span<const SampleThreshold> samples, SampleOrder order) {
  // With two samples the step is 0.125, so levels 0 to 3 turn the threshold 0.5 into 0.5, 0.375,
  // 0.25 and 0.125.
  const float dither_step = 0.25f / static_cast<float>(samples.size());
  const Value dithered = dither * -dither_step;
  Value mask = Constant(alpha.builder(), 0u);
  for (uint32_t sample = 0; sample < samples.size(); ++sample) {
    const uint32_t bit = order == SampleOrder::kHost ? samples[sample].host_bit : sample;
    mask = Select(GreaterEqual(alpha, dithered + samples[sample].alpha), mask | (1u << bit), mask);
  }
  return mask;
}

}  // namespace

// The function is a run-time value, so all three comparisons are emitted and its bits pick among
// them. With no bit set nothing passes.
Value PassesComparison(const Value& function, const Value& value, const Value& reference) {
  const Value less = And(Less(value, reference), AnyBitSet(function, CompareFunction::kLess));
  const Value equal = And(Equal(value, reference), AnyBitSet(function, CompareFunction::kEqual));
  const Value greater =
      And(Greater(value, reference), AnyBitSet(function, CompareFunction::kGreater));
  return Or(Or(less, equal), greater);
}

Value PassesAlphaTest(Context& context) {
  const Value function =
      ExtractBits(context.main_system_flags, SystemFlag::kAlphaTestFunctionShift, 3);
  const auto test = [&] {
    const Value alpha = LoadAlpha(context);
    const Value reference = context.LoadSystem(SystemConstant::kAlphaTestReference);
    // A NaN is neither less nor greater, yet it is not equal.
    return IfElse(
        Equal(function, CompareFunction::kNotEqual), [&] { return NotEqual(alpha, reference); },
        [&] { return PassesComparison(function, alpha, reference); });
  };
  // The load and the comparison sit in a branch that is skipped when the function is "always".
  return IfOr(NotEqual(function, CompareFunction::kAlways), test, Constant(context.builder, true));
}

Value AlphaToCoverage(Context& context, const Value& dither, const Pointer& frag_coord,
                      SampleOrder order) {
  const Value alpha = LoadAlpha(context);
  // Only the parity of the position counts: pixel (5, 2) gives (1, 0), place 1, and so bits 2 and
  // 3 of the dither.
  const Value pixel = ToUint(frag_coord.Load().First(2)) & 1;
  const Value place_in_quad = pixel[0] | (pixel[1] << 1);
  const Value level = ToFloat(ExtractBits(dither, place_in_quad * kDitherWidth, kDitherWidth));

  const std::span two_samples = context.options.msaa_2x_native ? kTwoSamples : kTwoSamplesOfFour;
  Switch samples(context.ExtractMsaaSamples());
  samples.Case({MsaaSamples::k2X},
               [&] { return CoveredSamples(alpha, level, two_samples, order); });
  samples.Case({MsaaSamples::k4X},
               [&] { return CoveredSamples(alpha, level, kFourSamples, order); });
  // A single sample has the threshold 1.0, so alpha 0.8 covers nothing at level 0 but does at
  // level 1, where the threshold is 0.75.
  samples.Default([&] { return CoveredSamples(alpha, level, kOneSample, order); });
  return samples.End()[0];
}

}  // namespace qor::graphics::spirv
