/*
 * Emits shader code that converts between the console's packed words and ordinary vectors, for
 * byte orders, the gamma curve, small floats and colour samples. The small-float routines take a
 * description of the format, so 7e3 colour and 20e4 depth share one packer and one unpacker. The
 * two colour functions at the end switch on the format word at run time and combine the helpers
 * above them, each case giving a result of the same shape. Packing helpers mostly expect input
 * already in range, and the clamping happens in their callers.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"

#include <array>
#include <utility>

#include "qorlith-sdk/src/graphics/pipeline/shader/shader_interface.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/branches.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics::spirv {
namespace {

using xenos::ColorTargetFormat;
using xenos::Endian;

constexpr uint32_t kEndian8in64 = 4;
constexpr uint32_t kEndian8in128 = 5;

// --- Gamma ---

struct GammaSegment {
  float start;
  float scale;
  float offset;
};

// The starts are gamma bytes and the results steps of 1/1023. Neighbours meet at the border: byte
// 96 gives 96 * 2 - 64 = 128 in the second segment and 96 * 4 - 256 = 128 in the third.
constexpr GammaSegment kToLinearSegments[] = {
    {0.0f, 1.0f / 1024, 0.0f},
    {64.0f / 255, 1.0f / 512, -64.0f},
    {96.0f / 255, 1.0f / 256, -256.0f},
    {192.0f / 255, 1.0f / 128, -1024.0f},
};

// The inverse, from steps of 1/1023 to bytes: 512 gives 512 / 8 + 128 = 192, the start of the last
// segment above.
constexpr GammaSegment kToGammaSegments[] = {
    {0.0f, 1023.0f, 0.0f},
    {64.0f / 1023, 1023.0f / 2, 32.0f / 255},
    {128.0f / 1023, 1023.0f / 4, 64.0f / 255},
    {512.0f / 1023, 1023.0f / 8, 128.0f / 255},
};

// The scale and offset of the segment that holds each component.
std::pair<Value, Value> FindSegment(const Value& x, std::span<const GammaSegment> segments) {
  Value scale = Operand(segments[0].scale).Like(x);
  Value offset = Operand(segments[0].offset).Like(x);
  // Later segments override earlier ones, so the table must be sorted by start. Each component
  // chooses for itself.
  for (const GammaSegment& segment : segments.subspan(1)) {
    const Value is_reached = GreaterEqual(x, segment.start);
    scale = Select(is_reached, segment.scale, scale);
    offset = Select(is_reached, segment.offset, offset);
  }
  return {scale, offset};
}

// --- Small floats ---

constexpr uint32_t kFloatMantissaBits = 23;
constexpr uint32_t kFloatExponentBits = 8;

// An unsigned float without infinities or NaN.
struct SmallFloat {
  uint32_t mantissa_bits;
  uint32_t exponent_bits;
  // What its exponent field lacks to be a 32-bit float's.
  uint32_t exponent_rebias;
};

// The rebias is 127 minus the format's own bias of 3. The top exponent 7 thus becomes 131, or 2^4,
// and with a full mantissa gives 16 * (1 + 127/128) = 31.875.
constexpr SmallFloat k7e3 = {7, 3, 124};
constexpr float k7e3Max = 31.875f;

constexpr SmallFloat Format20e4(DepthRange range) {
  // One less in the rebias halves the float for the same bits, so the halved range ends just under
  // 1.
  return {20, 4, range == DepthRange::kHalved ? 111u : 112u};
}

// Moves the exponent to the small format's bias while the mantissa is still 23 bits wide, then
// rounds and cuts. For 7e3, 1.0 is 0x3F800000; taking off 124 << 23 leaves 0x01800000, and
// dropping 16 bits gives 0x180, exponent 3 with an empty mantissa. Nothing is clamped: a sign or
// an exponent that is too large does not survive the final extraction.
Value PackSmallFloat(const Value& value, SmallFloat format, Rounding rounding) {
  const Value bits = Bitcast(Scalar::kUint, value);
  const uint32_t lowest_normal_exponent = format.exponent_rebias + 1;
  // Replaces sign and exponent by the implicit one, which a denormal has to store explicitly.
  const Value with_leading_one = InsertBits(bits, 1, kFloatMantissaBits, kFloatExponentBits + 1);
  const Value shift = Operand(lowest_normal_exponent).Like(bits) - (bits >> kFloatMantissaBits);
  // 0.125 in 7e3 has exponent 124, one below the lowest normal 125, so it shifts by 1 and packs to
  // 0x40. The limit of 24 already clears every bit, and it keeps the shift below 32, past which
  // the result is undefined. Zero ends up as 0 this way.
  const Value denormal = with_leading_one >> Glsl(GLSLstd450UMin, shift, kFloatMantissaBits + 1);
  const Value normal = bits - (format.exponent_rebias << kFloatMantissaBits);
  Value biased = Select(Less(bits, lowest_normal_exponent << kFloatMantissaBits), denormal, normal);

  const uint32_t dropped_bits = kFloatMantissaBits - format.mantissa_bits;
  if (rounding == Rounding::kNearestEven) {
    // Adding just under half carries only if the dropped part is above half. The lowest kept bit
    // adds the missing one on a tie, so odd goes up and even stays. A carry out of the mantissa
    // correctly raises the exponent.
    const uint32_t just_under_half = (1u << (dropped_bits - 1)) - 1;
    biased = biased + just_under_half + ExtractBits(biased, dropped_bits, 1);
  }
  return ExtractBits(biased, dropped_bits, format.mantissa_bits + format.exponent_bits);
}

Value UnpackSmallFloat(const Value& packed, uint32_t bit_offset, SmallFloat format) {
  Value mantissa = ExtractBits(packed, bit_offset, format.mantissa_bits);
  Value exponent = ExtractBits(packed, bit_offset + format.mantissa_bits, format.exponent_bits);

  // A denormal is shifted until its leading one leaves the mantissa.
  const Value is_denormal = Equal(exponent, 0);
  // For the 7e3 value 0x40 the highest bit is 6, so the shift is 1 and the exponent 125 - 1 = 124,
  // which is 0.125 again. The bit that leaves the mantissa is overwritten when the exponent is
  // inserted.
  const Value shift =
      Operand(format.mantissa_bits).Like(mantissa) - Glsl(GLSLstd450FindUMsb, mantissa);
  // A zero mantissa has no leading one to find, so its exponent is set to 0 to give exactly 0.0.
  const Value denormal_exponent =
      Select(Equal(mantissa, 0), 0u, Operand(format.exponent_rebias + 1).Like(shift) - shift);
  exponent = Select(is_denormal, denormal_exponent, exponent + format.exponent_rebias);
  mantissa = Select(is_denormal, mantissa << shift, mantissa);

  const Value joined = InsertBits(mantissa, exponent, format.mantissa_bits, kFloatExponentBits);
  return Bitcast(Scalar::kFloat, joined << (kFloatMantissaBits - format.mantissa_bits));
}

// --- Colour targets ---

using Widths = std::array<uint32_t, 4>;
constexpr Widths k8888 = {8, 8, 8, 8};
constexpr Widths k1010102 = {10, 10, 10, 2};
constexpr std::array<uint32_t, 2> k1616 = {16, 16};

constexpr uint32_t kRgb = 0b0111;
constexpr uint32_t kRedGreen = 0b0011;
constexpr uint32_t kBlueAlpha = 0b1100;

constexpr float kFixed16Limit = 32.0f;
constexpr float kFixed16Steps = 32767.0f;
constexpr float kHalfMax = 65504.0f;

// A format is recognised only with the flags that belong to it.
constexpr uint32_t FormatWord(ColorTargetFormat format, uint32_t clamps) {
  return static_cast<uint32_t>(format) | (xenos::Is64Bpp(format) ? EdramFormatFlag::k64Bit : 0) |
         clamps;
}
constexpr uint32_t kClampAlpha = EdramFormatFlag::kClampAlpha;
// 7e3 takes only the alpha clamp, as its colours go above 1; the half and 32-bit floats take none.
constexpr uint32_t kClampAll = EdramFormatFlag::kClampColor | kClampAlpha;

constexpr uint32_t kWord8888 = FormatWord(ColorTargetFormat::k_8_8_8_8, kClampAll);
constexpr uint32_t kWord8888Gamma = FormatWord(ColorTargetFormat::k_8_8_8_8_GAMMA, kClampAll);
constexpr auto kWords1010102 = {
    FormatWord(ColorTargetFormat::k_2_10_10_10, kClampAll),
    FormatWord(ColorTargetFormat::k_2_10_10_10_AS_10_10_10_10, kClampAll)};
constexpr auto kWords7e3 = {
    FormatWord(ColorTargetFormat::k_2_10_10_10_FLOAT, kClampAlpha),
    FormatWord(ColorTargetFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16, kClampAlpha)};
constexpr uint32_t kWordFixed16x2 = FormatWord(ColorTargetFormat::k_16_16, kClampAll);
constexpr uint32_t kWordFixed16x4 = FormatWord(ColorTargetFormat::k_16_16_16_16, kClampAll);
constexpr uint32_t kWordHalf2 = FormatWord(ColorTargetFormat::k_16_16_FLOAT, 0);
constexpr uint32_t kWordHalf4 = FormatWord(ColorTargetFormat::k_16_16_16_16_FLOAT, 0);
constexpr uint32_t kWordFloat2 = FormatWord(ColorTargetFormat::k_32_32_FLOAT, 0);

constexpr float LargestField(uint32_t width) {
  return static_cast<float>((1u << width) - 1);
}

Value UnpackUnormField(const Value& word, uint32_t offset, uint32_t width) {
  return ToFloat(ExtractBits(word, offset, width)) * (1.0f / LargestField(width));
}

Value UnpackUnorm(const Value& word, const Widths& widths) {
  Values components;
  uint32_t offset = 0;
  for (const uint32_t width : widths) {
    components.push_back(UnpackUnormField(word, offset, width));
    offset += width;
  }
  return Compose(components);
}

Value PackUnorm(const Value& saturated, const Widths& widths) {
  std::array<float, 4> scale;
  for (size_t i = 0; i < scale.size(); ++i) scale[i] = LargestField(widths[i]);
  // The input must lie in 0 to 1, or a component would not fit its field.
  return PackFields(RoundToUnsigned(saturated * ConstantVector(saturated.builder(), scale)),
                    widths);
}

Value UnpackFixed16Pair(const Value& word) {
  const Value bits = Bitcast(Scalar::kInt, word);
  // Extracting from a signed integer extends the sign, which the fields need to come out negative.
  const Value fields = Compose({ExtractBits(bits, 0, 16), ExtractBits(bits, 16, 16)});
  // -32768 would scale to slightly less than -32, so it is raised to the same value as -32767.
  return Glsl(GLSLstd450FMax, ToFloat(fields) * (kFixed16Limit / kFixed16Steps), -kFixed16Limit);
}

Value ClampMagnitude(const Value& color, float limit) {
  return Glsl(GLSLstd450FClamp, NanToZero(color), -limit, limit);
}

}  // namespace

Value EndianSwap32(const Value& words, const Value& mode) {
  const Value is_8in32 = Equal(mode, Endian::k8in32);
  // For 0x11223344, 8-in-16 does only this step and gives 0x22114433, 16-in-32 does only the next
  // and gives 0x33441122, and 8-in-32 does both and gives 0x44332211. Other modes leave the word
  // alone.
  const Value bytes_swapped = IfOr(
      Or(Equal(mode, Endian::k8in16), is_8in32),
      [&] { return ((words & 0x00FF00FF) << 8) | ((words >> 8) & 0x00FF00FF); }, words);
  return IfOr(
      Or(is_8in32, Equal(mode, Endian::k16in32)),
      [&] { return InsertBits(bytes_swapped >> 16, bytes_swapped, 16, 16); }, bytes_swapped);
}

Value EndianSwap128(const Value& words, const Value& mode) {
  const Value is_8in64 = Equal(mode, kEndian8in64);
  const Value is_8in128 = Equal(mode, kEndian8in128);
  // Reversing 8 or 16 bytes is the same as reversing the order of the words and then the bytes in
  // each. The mode is replaced by 8-in-32 for the second part, because EndianSwap32 does not know
  // 4 and 5.
  Value ordered = Select(is_8in64, words.Swizzle({1, 0, 3, 2}), words);
  ordered = Select(is_8in128, words.Swizzle({3, 2, 1, 0}), ordered);
  return EndianSwap32(ordered, Select(Or(is_8in64, is_8in128), Endian::k8in32, mode));
}

Value PwlGammaToLinear(const Value& gamma, bool is_saturated) {
  const Value x = is_saturated ? gamma : Saturate(gamma);
  const auto [scale, offset] = FindSegment(x, kToLinearSegments);
  const Value steps = x * (255.0f * 1024.0f) * scale + offset;
  // The truncated term stretches the upper segments to the full range: byte 255 gives 2040 - 1024
  // = 1016 steps, and 1016 / 128 adds 7 to reach 1023, or 1.0.
  return (steps + Glsl(GLSLstd450Trunc, steps * scale)) * (1.0f / 1023);
}

Value LinearToPwlGamma(const Value& linear, bool is_saturated) {
  const Value x = is_saturated ? linear : Saturate(linear);
  const auto [scale, offset] = FindSegment(x, kToGammaSegments);
  // Truncates to whole bytes within the segment: 1.0 gives 127.875, cut to 127, and the offset of
  // 128 makes it 255.
  return Glsl(GLSLstd450Trunc, x * scale) * (1.0f / 255) + offset;
}

Value PackFloat7e3PreClamped(const Value& value) {
  return PackSmallFloat(value, k7e3, Rounding::kNearestEven);
}

Value PackFloat7e3(const Value& value) {
  // The limit is the largest value the format holds, so rounding cannot carry out of the exponent.
  // NaN becomes 0.
  return PackFloat7e3PreClamped(NClamp(Bitcast(Scalar::kFloat, value), 0.0f, k7e3Max));
}

Value UnpackFloat7e3(const Value& packed, uint32_t bit_offset) {
  return UnpackSmallFloat(packed, bit_offset, k7e3);
}

Value PackDepth20e4(const Value& value, Rounding rounding, DepthRange range) {
  return PackSmallFloat(value, Format20e4(range), rounding);
}

Value UnpackDepth20e4(const Value& packed, uint32_t bit_offset, DepthRange range) {
  return UnpackSmallFloat(packed, bit_offset, Format20e4(range));
}

Value PackFields(const Value& components, std::span<const uint32_t> widths) {
  // Widths {10, 10, 10, 2} put the fields at bits 0, 10, 20 and 30. Only the later fields are cut
  // to their width.
  Value packed = components[0];
  uint32_t offset = widths[0];
  for (uint32_t i = 1; i < widths.size(); ++i) {
    packed = InsertBits(packed, components[i], offset, widths[i]);
    offset += widths[i];
  }
  return packed;
}

Value RoundToSigned(const Value& real) {
  // The conversion drops the fraction, so half is added away from zero first: -2.5 becomes -3.0
  // and stays -3.
  return Bitcast(Scalar::kUint, ToInt(real + Select(Less(real, 0.0f), -0.5f, 0.5f)));
}

Value RoundToUnsigned(const Value& real) {
  return ToUint(real + 0.5f);
}

Value UnpackEdramColor(const Value& words, const Value& format) {
  const Value low = words[0];
  const Value high = words[1];
  Switch formats(format);
  formats.Case({kWord8888}, [&] { return UnpackUnorm(low, k8888); });
  formats.Case({kWord8888Gamma}, [&] {
    const Value color = UnpackUnorm(low, k8888);
    // Only the colour follows the curve; alpha is stored linearly. An unpacked byte is already
    // within 0 to 1, so the clamp can be skipped.
    return Compose({PwlGammaToLinear(color.Components(kRgb), true), color[3]});
  });
  formats.Case(kWords1010102, [&] { return UnpackUnorm(low, k1010102); });
  formats.Case(kWords7e3, [&] {
    return Compose({UnpackFloat7e3(low, 0), UnpackFloat7e3(low, 10), UnpackFloat7e3(low, 20),
                    UnpackUnormField(low, 30, 2)});
  });
  formats.Case({kWordFixed16x2}, [&] { return Compose({UnpackFixed16Pair(low), 0.0f, 1.0f}); });
  formats.Case({kWordFixed16x4}, [&] {
    return Compose({UnpackFixed16Pair(low), UnpackFixed16Pair(high)});
  });
  formats.Case({kWordHalf2}, [&] { return Compose({UnpackHalf2x16(low), 0.0f, 1.0f}); });
  formats.Case({kWordHalf4}, [&] { return Compose({UnpackHalf2x16(low), UnpackHalf2x16(high)}); });
  formats.Case({kWordFloat2}, [&] {
    return Compose({Bitcast(Scalar::kFloat, words), 0.0f, 1.0f});
  });
  // Any word not listed is read as one 32-bit float in red.
  formats.Default([&] { return Compose({Bitcast(Scalar::kFloat, low), 0.0f, 0.0f, 1.0f}); });
  return formats.End()[0];
}

Value PackEdramColor(const Value& color, const Value& format) {
  Switch formats(format);
  formats.Case({kWord8888}, [&] { return Compose({PackUnorm(Saturate(color), k8888), 0}); });
  formats.Case({kWord8888Gamma}, [&] {
    const Value gamma = LinearToPwlGamma(color.Components(kRgb), false);
    return Compose({PackUnorm(Compose({gamma, Saturate(color[3])}), k8888), 0});
  });
  formats.Case(kWords1010102, [&] { return Compose({PackUnorm(Saturate(color), k1010102), 0}); });
  formats.Case(kWords7e3, [&] {
    const Value alpha = RoundToUnsigned(Saturate(color[3]) * LargestField(2));
    return Compose(
        {PackFields(Compose({PackFloat7e3(color.Components(kRgb)), alpha}), k1010102), 0});
  });
  // Both sizes share a case, since a 32-bit sample simply ignores the blue and alpha word. The
  // same holds for the half floats.
  formats.Case({kWordFixed16x2, kWordFixed16x4}, [&] {
    const Value fields =
        RoundToSigned(ClampMagnitude(color, kFixed16Limit) * (kFixed16Steps / kFixed16Limit));
    return Compose({PackFields(fields.Components(kRedGreen), k1616),
                    PackFields(fields.Components(kBlueAlpha), k1616)});
  });
  formats.Case({kWordHalf2, kWordHalf4}, [&] {
    // Keeps infinities, and numbers that would round to one, out of the half floats.
    const Value finite = ClampMagnitude(color, kHalfMax);
    return Compose(
        {PackHalf2x16(finite.Components(kRedGreen)), PackHalf2x16(finite.Components(kBlueAlpha))});
  });
  // Raw red and green bits serve both k_32_32_FLOAT and a single 32-bit float.
  formats.Default([&] { return Bitcast(Scalar::kUint, color.Components(kRedGreen)); });
  return formats.End()[0];
}

}  // namespace qor::graphics::spirv
