/*
 * Emits the code that reads a vertex element from shared memory and turns it into floats. A full
 * fetch computes the element's address from its fetch constant and vertex index and leaves it in
 * `var_vfetch_address`; a mini fetch reads that variable, so it must run after the full fetch it
 * belongs to. The words that hold used components are then loaded, byte-swapped and decoded by the
 * layout found in `kFormats`. Scaling by the exponent and filling with zeros come last, before the
 * result is stored.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/vertex_fetch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// Selects the path through `Decode`: packed integers are extracted one by one, half floats are
// unpacked in pairs, and the 32-bit kinds use whole words.
enum class Encoding { kPackedInteger, kHalfFloat, kInteger32, kFloat32 };

// Components follow each other from bit 0 of word 0; a width of 0 is a component that is absent.
struct FormatLayout {
  VertexFormat format;
  Encoding encoding;
  std::array<uint32_t, 4> widths;

  // Relies on absent components coming last: {16, 16, 0, 0} has two zeros, so the four-bit mask
  // shrinks to 0b0011.
  uint32_t ComponentMask() const { return kMaskXyzw >> std::ranges::count(widths, 0u); }
  uint32_t FirstBit(uint32_t component) const {
    uint32_t bit = 0;
    for (uint32_t i = 0; i < component; ++i) bit += widths[i];
    return bit;
  }
  // Component 2 of k_16_16_16_16 starts at bit 32 and so lies in word 1. No component in the table
  // straddles two words, and the extraction depends on that.
  uint32_t Word(uint32_t component) const { return FirstBit(component) / 32; }
  // A mask of words, so that unused ones are not loaded: components 0b1100 of k_16_16_16_16 need
  // only word 1, giving 0b10.
  uint32_t VertexFormatNeededWords(uint32_t components) const {
    uint32_t words = 0;
    for (const uint32_t i : SetBits(components)) words |= 1u << Word(i);
    return words;
  }
};

// Widths run from the lowest bit up, the reverse of the order in the format's name: k_10_11_11
// starts with an 11-bit component. A format that is not listed yields no components.
constexpr FormatLayout kFormats[] = {
    {VertexFormat::k_8_8_8_8, Encoding::kPackedInteger, {8, 8, 8, 8}},
    {VertexFormat::k_2_10_10_10, Encoding::kPackedInteger, {10, 10, 10, 2}},
    {VertexFormat::k_10_11_11, Encoding::kPackedInteger, {11, 11, 10}},
    {VertexFormat::k_11_11_10, Encoding::kPackedInteger, {10, 11, 11}},
    {VertexFormat::k_16_16, Encoding::kPackedInteger, {16, 16}},
    {VertexFormat::k_16_16_16_16, Encoding::kPackedInteger, {16, 16, 16, 16}},
    {VertexFormat::k_16_16_FLOAT, Encoding::kHalfFloat, {16, 16}},
    {VertexFormat::k_16_16_16_16_FLOAT, Encoding::kHalfFloat, {16, 16, 16, 16}},
    {VertexFormat::k_32, Encoding::kInteger32, {32}},
    {VertexFormat::k_32_32, Encoding::kInteger32, {32, 32}},
    {VertexFormat::k_32_32_32_32, Encoding::kInteger32, {32, 32, 32, 32}},
    {VertexFormat::k_32_FLOAT, Encoding::kFloat32, {32}},
    {VertexFormat::k_32_32_FLOAT, Encoding::kFloat32, {32, 32}},
    {VertexFormat::k_32_32_32_FLOAT, Encoding::kFloat32, {32, 32, 32}},
    {VertexFormat::k_32_32_32_32_FLOAT, Encoding::kFloat32, {32, 32, 32, 32}},
};

// The first word of a vertex fetch constant holds the address, and the second the byte order.
constexpr uint32_t kAddressShift = 2;
constexpr uint32_t kEndianMask = 0b11;

Value LoadConstantWord(const Context& context, const DecodedVertexFetch& fetch, uint32_t word) {
  return context.LoadFetchConstantWord(fetch.operands[1].index * xenos::kVertexFetchConstantWords +
                                       word);
}

// In words. Kept for the mini fetches that follow.
Value ComputeElementAddress(Context& context, const DecodedVertexFetch& fetch) {
  // The shift drops the low two bits and leaves an address in words. It becomes signed so that an
  // index, which may be negative, can be added in the same type.
  Value address = Bitcast(Scalar::kInt, LoadConstantWord(context, fetch, 0) >> kAddressShift);
  // With a stride of 0 the index operand is not read, and each vertex gets the same element.
  if (fetch.stride != 0) {
    const Value real_index =
        SourceOperand(context, fetch.operands[0]).GetModifiedOperandComponents(kMaskX);
    // The conversion truncates, so the floor is needed for negative indices: -0.5 must become -1,
    // not 0. With rounding, 2.5 becomes 3 and 2.4 stays 2.
    const Value index = ToInt(Floor(fetch.is_index_rounded ? real_index + 0.5f : real_index));
    address = address + (fetch.stride > 1 ? index * fetch.stride : index);
  }
  // Stored without the fetch's own offset, because each fetch adds its own in `LoadWords`.
  context.guest.var_vfetch_address.Store(address);
  return address;
}

// One component for each of `needed_words`, in host order.
Value LoadWords(Context& context, const DecodedVertexFetch& fetch, const Value& address,
                uint32_t needed_words) {
  // The result is packed: for `needed_words` 0b10 it has one component, which is word 1. `Decode`
  // finds a word again by its rank in the mask.
  const Value words = ComposeComponents(needed_words, [&](uint32_t word) {
    const int32_t offset = fetch.offset + static_cast<int32_t>(word);
    return LoadSharedMemoryDword(context, offset != 0 ? address + offset : address);
  });
  // The swap must precede decoding, as bit positions in the layouts count in host order. The byte
  // order is read from the constant at run time.
  return EndianSwap32(words, LoadConstantWord(context, fetch, 1) & kEndianMask);
}

Value NormalizePacked(const DecodedVertexFetch& fetch, const FormatLayout& layout,
                      uint32_t components, const Value& integers) {
  const bool has_no_zero = fetch.signed_normalization_mode == SignedNormalization::kNoZero;
  std::vector<float> factors;
  std::vector<float> half_steps;
  for (const uint32_t i : SetBits(components)) {
    // For 8 bits the range is 256 unsigned and 128 signed, so the factors are 1/255 and 1/127.
    // Without a zero the divisor is 127.5, and the added half step of 1/255 maps 127 to exactly 1
    // and -128 to -1.
    const auto range = static_cast<float>(1u << (layout.widths[i] - fetch.is_signed));
    factors.push_back(1.0f / (range - (fetch.is_signed && has_no_zero ? 0.5f : 1.0f)));
    half_steps.push_back(factors.back() / 2);
  }
  const Value scaled = integers * ConstantVector(integers.builder(), factors);
  if (!fetch.is_signed) return scaled;
  // Only the mode with a zero needs the clamp: -128/127 lies just below -1.
  return has_no_zero ? scaled + ConstantVector(integers.builder(), half_steps)
                     : Glsl(GLSLstd450FMax, scaled, -1.0f);
}

// Divides by a power of two rather than by one less, a difference that a float with 24 significant
// bits cannot show at this size. The lowest signed value gives exactly -1, so no clamp is needed.
Value Normalize32(const DecodedVertexFetch& fetch, const Value& integers) {
  if (!fetch.is_signed) return integers * 0x1p-32f;
  const Value scaled = integers * 0x1p-31f;
  const bool has_no_zero = fetch.signed_normalization_mode == SignedNormalization::kNoZero;
  return has_no_zero ? scaled + 0x1p-32f : scaled;
}

Value Decode(const DecodedVertexFetch& fetch, const FormatLayout& layout, uint32_t components,
             const Value& words) {
  // Each component is a word of its own here, so the loaded words already match `components` one
  // to one.
  if (layout.encoding == Encoding::kFloat32) return Bitcast(Scalar::kFloat, words);

  const uint32_t needed_words = layout.VertexFormatNeededWords(components);
  if (layout.encoding == Encoding::kHalfFloat) {
    return ComposeComponents(needed_words, [&](uint32_t word) {
      // Each word holds two components. For `components` 0b0101, word 0 sees 0b0101, whose bit 2
      // is ignored in a pair, and word 1 sees 0b01, which is component 2.
      return UnpackHalf2x16(words[RankIn(needed_words, word)]).Components(components >> 2 * word);
    });
  }

  // The signed type makes `ExtractBits` extend the sign and `ToFloat` convert as signed.
  const Value bits = fetch.is_signed ? Bitcast(Scalar::kInt, words) : words;
  if (layout.encoding == Encoding::kInteger32) {
    return fetch.is_integer ? ToFloat(bits) : Normalize32(fetch, ToFloat(bits));
  }
  // Two entries suffice because the packed formats take at most 64 bits. They are indexed by word
  // number, not by rank.
  std::array<Value, 2> word_values;
  for (const uint32_t word : SetBits(needed_words)) {
    word_values[word] = bits[RankIn(needed_words, word)];
  }
  const Value integers = ToFloat(ComposeComponents(components, [&](uint32_t i) {
    // The bit position restarts in each word: component 3 of k_16_16_16_16 starts at bit 48, which
    // is bit 16 of word 1.
    return ExtractBits(word_values[layout.Word(i)], layout.FirstBit(i) % 32, layout.widths[i]);
  }));
  return fetch.is_integer ? integers : NormalizePacked(fetch, layout, components, integers);
}

}  // namespace

void EmitVertexFetch(Context& context, const DecodedVertexFetch& fetch) {
  if (fetch.operands[1].index >= xenos::kVertexFetchConstantCount) {
    return context.report_error("Vertex fetch constant out of range", true);
  }
  // Done before the checks for unused results below, because later mini fetches need the address
  // even if this fetch stores nothing.
  Value address = fetch.is_mini_fetch ? Value() : ComputeElementAddress(context, fetch);

  const uint32_t used = UsedResultComponents(fetch.result);
  const auto* layout = std::ranges::find(kFormats, fetch.data_format, &FormatLayout::format);
  // An unknown format counts as having no components, which also keeps `layout` from being
  // dereferenced past the table.
  const uint32_t components = layout == std::end(kFormats) ? 0 : used & layout->ComponentMask();
  if (!components) return StoreResult(context, fetch.result, {});

  if (!address) address = context.guest.var_vfetch_address.Load();
  const Value words =
      LoadWords(context, fetch, address, layout->VertexFormatNeededWords(components));
  Value value = Decode(fetch, *layout, components, words);
  // The factor is computed during translation: an adjustment of 3 multiplies by 8, and -1 by 0.5.
  if (fetch.exp_adjust != 0) value = value * std::ldexp(1.0f, fetch.exp_adjust);
  // Used components that the format lacks read as 0. They rank above the present ones, so
  // appending keeps the order: with k_16_16 and all four used, two zeros follow.
  if (const uint32_t absent = std::popcount(used & ~components)) {
    value = Compose({value, Constant(context.builder, 0.0f, absent)});
  }
  StoreResult(context, fetch.result, value);
}

}  // namespace qor::graphics::spirv
