/*
 * Builds the shader code that writes exported data registers to guest memory, with element format,
 * byte order and bounds resolved at run time. DeclareMemoryExportState has to run first, as the
 * other entry points work on the variables it creates. An export checks the stream's signature,
 * then an Exporter loads the registers, packs them under a switch over the format, swaps bytes,
 * and stores the elements that the shader wrote and the stream has room for. The clearing
 * functions keep old data and an old address out of the next export.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/memory_export.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <numeric>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// eA holds integers in the mantissas of floats: x the base address in words, y the element index,
// z the format and w the element count. Their top bits prove that it came from a stream constant.
constexpr std::array<uint32_t, 4> kSignatureShifts = {30, 23, 23, 23};
// An exponent field of 150 belongs to floats from 2^23 up to 2^24, whose mantissa is a plain
// integer: 8388618.0 is 0x4B00000A, which gives 150 when shifted by 23 and holds 10 below. The
// shifts keep the sign bit, so negative numbers fail too.
constexpr std::array<uint32_t, 4> kSignature = {1, 150, 150, 150};
constexpr uint32_t kMantissaMask = (1u << 23) - 1;

// Fields of z.
constexpr uint32_t kEndianMask = 0b111;
constexpr uint32_t kFormatBit = 8;
constexpr uint32_t kFormatWidth = 6;
constexpr uint32_t kIsSigned = 1u << 16;
constexpr uint32_t kIsInteger = 1u << 17;
constexpr uint32_t kExchangeRedBlue = 1u << 19;

// Element sizes are powers of two, from 1 byte to 16.
constexpr uint32_t kWordSizeLog2 = 2;
constexpr uint32_t kLargestSizeLog2 = 4;
// Must stay above kLargestSizeLog2: it then matches no case in Store, and nothing is written.
constexpr uint32_t kUnhandledSize = 5;

enum class Encoding { kFixed, kHalfFloat, kFloat32 };

struct ExportFormat {
  std::vector<xenos::TextureFormat> formats;
  Encoding encoding;
  // From bit 0 upwards, so k_6_5_5 is {5, 5, 6}.
  std::vector<uint32_t> widths;

  uint32_t SizeLog2() const {
    // {5, 6, 5} adds up to 16 bits or 2 bytes, which gives 1.
    return std::countr_zero(std::reduce(widths.begin(), widths.end()) / 8);
  }
};

const std::vector<ExportFormat>& ExportFormats() {
  using enum xenos::TextureFormat;
  using enum Encoding;
  // A format may stand in one row only, since each becomes a label of the same switch.
  static const std::vector<ExportFormat> formats = {
      {{k_8, k_8_A, k_8_B}, kFixed, {8}},
      {{k_1_5_5_5}, kFixed, {5, 5, 5, 1}},
      {{k_5_6_5}, kFixed, {5, 6, 5}},
      {{k_6_5_5}, kFixed, {5, 5, 6}},
      {{k_8_8_8_8, k_8_8_8_8_A, k_8_8_8_8_AS_16_16_16_16}, kFixed, {8, 8, 8, 8}},
      {{k_2_10_10_10, k_2_10_10_10_AS_16_16_16_16}, kFixed, {10, 10, 10, 2}},
      {{k_8_8}, kFixed, {8, 8}},
      {{k_4_4_4_4}, kFixed, {4, 4, 4, 4}},
      {{k_10_11_11, k_10_11_11_AS_16_16_16_16}, kFixed, {11, 11, 10}},
      {{k_11_11_10, k_11_11_10_AS_16_16_16_16}, kFixed, {10, 11, 11}},
      {{k_16}, kFixed, {16}},
      {{k_16_16}, kFixed, {16, 16}},
      {{k_16_16_16_16}, kFixed, {16, 16, 16, 16}},
      {{k_16_FLOAT}, kHalfFloat, {16}},
      {{k_16_16_FLOAT}, kHalfFloat, {16, 16}},
      {{k_16_16_16_16_FLOAT}, kHalfFloat, {16, 16, 16, 16}},
      {{k_32_FLOAT}, kFloat32, {32}},
      {{k_32_32_FLOAT}, kFloat32, {32, 32}},
      {{k_32_32_32_32_FLOAT}, kFloat32, {32, 32, 32, 32}},
  };
  return formats;
}

Values Map(const Values& values, auto function) {
  Values results;
  for (const Value& value : values) results.push_back(function(value));
  return results;
}

// Sends the data registers of a mask to one valid stream. Values hold one entry for each register.
class Exporter {
 public:
  // The initialisers run in the order of the field declarations, so format_word_ must stay
  // declared before the two flags that read it. They also emit code ahead of the switches, which
  // lets every case use the results.
  Exporter(Context& context, uint8_t slots, const Value& stream)
      : context_(context),
        slots_(slots),
        stream_(stream),
        format_word_(stream[2]),
        is_signed_(AnyBitSet(format_word_, kIsSigned)),
        is_normalized_(Not(AnyBitSet(format_word_, kIsInteger))) {}

  void Emit() {
    Values elements = PackByFormat(LoadData());
    // The size depends on the format, so it comes out of the same switch as the elements. It must
    // be taken off before the byte swap, which expects four words.
    const Value size_log2 = elements.back();
    elements.pop_back();
    const Value endian = format_word_ & kEndianMask;
    Store(Map(elements, [&](const Value& words) { return EndianSwap128(words, endian); }),
          size_log2);
  }

 private:
  Values LoadData() const {
    const Value exchange = AnyBitSet(format_word_, kExchangeRedBlue);
    Values data;
    for (const uint32_t slot : SetBits(slots_)) {
      const Value color = context_.memexport.data[slot].Load();
      data.push_back(Select(exchange, color.Swizzle({2, 1, 0, 3}), color));
    }
    return data;
  }

  // The elements as four words each, and after them their size.
  Values PackByFormat(const Values& data) const {
    // The cases are merged value by value, so each must yield one vector of four words for each
    // register and then the size. That is why Pack fills unused words with zeros.
    Switch formats(ExtractBits(format_word_, kFormatBit, kFormatWidth));
    for (const ExportFormat& format : ExportFormats()) {
      formats.Case(std::span(format.formats), [&] {
        Values results = Pack(format, data);
        results.push_back(Constant(context_.builder, format.SizeLog2()));
        return results;
      });
    }
    Values unhandled(data.size(), Constant(context_.builder, 0u, 4));
    unhandled.push_back(Constant(context_.builder, kUnhandledSize));
    return formats.End(unhandled);
  }

  Values Pack(const ExportFormat& format, const Values& data) const {
    const bool has_two_words = format.SizeLog2() > kWordSizeLog2;
    const std::span widths(format.widths);
    // All four words stay, even for k_32_FLOAT; StoreElement writes only as many as the size asks
    // for.
    if (format.encoding == Encoding::kFloat32) {
      return Map(data, [](const Value& color) { return Bitcast(Scalar::kUint, color); });
    }
    if (format.encoding == Encoding::kHalfFloat) {
      return Map(data, [&](const Value& color) {
        const Value low = widths.size() == 1 ? Compose({color[0], 0.0f}) : color.First(2);
        if (!has_two_words) return Compose({PackHalf2x16(low), 0, 0, 0});
        return Compose({PackHalf2x16(low), PackHalf2x16(color.Swizzle({2, 3})), 0, 0});
      });
    }
    return Map(ToFixed(data, widths), [&](const Value& fields) {
      if (!has_two_words) return Compose({PackFields(fields, widths), 0, 0, 0});
      return Compose({PackFields(fields, widths.first(2)),
                      PackFields(fields.Swizzle({2, 3}), widths.last(2)), 0, 0});
    });
  }

  Values ToFixed(const Values& data, std::span<const uint32_t> widths) const {
    const Values numbers = Map(data, [&](const Value& color) {
      // NaN has to go before the clamp and the integer conversion, neither of which defines a
      // result for it.
      return NanToZero(color.First(static_cast<uint32_t>(widths.size())));
    });
    const auto convert = [&](bool is_signed) {
      std::vector<float> largest;
      for (const uint32_t width : widths) {
        // A signed field loses one bit to the sign: 8 bits reach 127 instead of 255, and the
        // single bit of k_1_5_5_5 reaches 0.
        largest.push_back(static_cast<float>((1u << (width - is_signed)) - 1));
      }
      const auto scale = [&](const Value& number) {
        return Glsl(GLSLstd450FClamp, number, is_signed ? -1.0f : 0.0f, 1.0f) *
               ConstantVector(context_.builder, largest);
      };
      const Values scaled = IfOr(
          is_normalized_, [&] { return Map(numbers, scale); }, numbers);
      return Map(scaled, is_signed ? RoundToSigned : RoundToUnsigned);
    };
    // The flag is known only when the shader runs, while convert takes its choice when the shader
    // is built, so both variants are emitted.
    return IfElse(
        is_signed_, [&] { return convert(true); }, [&] { return convert(false); });
  }

  void Store(const Values& elements, const Value& size_log2) const {
    const Value index = stream_[1] & kMantissaMask;
    // With a count of 10 and an index of 8, two elements remain and only eM0 and eM1 can be
    // stored. An index past the end gives a negative number, which the clamp turns into no
    // elements at all.
    const Value remaining = Bitcast(Scalar::kInt, (stream_[3] & kMantissaMask) - index);
    const Value slots_in_stream = Glsl(GLSLstd450SClamp, remaining, 0, kExportDataCount);
    const Value active = ExtractBits(context_.memexport.data_written.Load(), 0, slots_in_stream);
    // The shift to bytes also pushes out the two signature bits: 0x40000400 becomes 0x1000.
    const Value byte_address = (stream_[0] << kWordSizeLog2) + (index << size_log2);

    Switch sizes(size_log2);
    for (uint32_t size = 0; size <= kLargestSizeLog2; ++size) {
      sizes.Case({size}, [&] {
        for (const uint32_t slot : SetBits(slots_)) {
          const auto store = [&] {
            // The list is packed but memory is not: with slots 0b10110, eM4 is the third entry,
            // yet goes four elements past the index.
            StoreElement(elements[RankIn(slots_, slot)], byte_address + (slot << size), size);
          };
          If(AnyBitSet(active, 1u << slot), store, kLikely);
        }
      });
    }
    sizes.End();
  }

  void StoreElement(const Value& words, const Value& byte_address, uint32_t size_log2) const {
    const Value address = byte_address >> kWordSizeLog2;
    if (size_log2 < kWordSizeLog2) {
      // For 2 bytes at 0x1006 the word is 0x401, the shift 16 and the mask 0xFFFF0000. Elements
      // are aligned to their size here, so none crosses into the next word.
      const Value shift = (byte_address & 3) * 8;
      const Value mask = Constant(context_.builder, (1u << (8 << size_log2)) - 1);
      return StoreSharedMemoryDword(context_, words[0] << shift, address, mask << shift);
    }
    for (uint32_t word = 0; word < 1u << (size_log2 - kWordSizeLog2); ++word) {
      StoreSharedMemoryDword(context_, words[word], word == 0 ? address : address + word);
    }
  }

  Context& context_;
  const uint8_t slots_;
  const Value stream_;
  const Value format_word_;
  const Value is_signed_;
  const Value is_normalized_;
};

void ExportIfStreamIsValid(Context& context, uint8_t slots) {
  // A cleared address is all zeros and fails the signature test, so without a new eA nothing is
  // exported.
  const Value stream = Bitcast(Scalar::kUint, context.memexport.address.Load());
  const Value signature = stream >> ConstantVector(context.builder, kSignatureShifts);
  const auto emit = [&] { Exporter(context, slots, stream).Emit(); };
  If(All(Equal(signature, ConstantVector(context.builder, kSignature))), emit, kLikely);
}

}  // namespace

void DeclareMemoryExportState(Context& context) {
  if (!context.MayWriteMemory()) return;
  MemoryExportState& state = context.memexport;
  state.address = context.DeclareLocal("xe_var_memexport_address", 0.0f, 4);
  // Only these registers get a variable, and exporting and clearing use them unchecked, so the
  // masks passed there must not name others.
  for (const uint32_t slot : SetBits(context.analysis.memexport_em_written)) {
    state.data[slot] = context.DeclareLocal(fmt::format("xe_var_memexport_data_{}", slot), 0.0f, 4);
  }
  state.data_written = context.DeclareLocal("xe_var_memexport_data_written", 0u);
}

void ExportToMemory(Context& context, uint8_t unsent_exports) {
  if (!unsent_exports || !context.MayWriteMemory()) return;
  Value condition = context.memexport.condition;
  // Keeps a pixel that is already marked as killed from writing memory.
  if (context.exports.var_kill_pixel)
    condition = And(condition, Not(context.exports.var_kill_pixel.Load()));
  if (!condition) return ExportIfStreamIsValid(context, unsent_exports);
  If(condition, [&] { ExportIfStreamIsValid(context, unsent_exports); });
}

void ClearExportData(Context& context, uint8_t exports) {
  if (!exports || !context.MayWriteMemory()) return;
  context.memexport.data_written.Store(0);
  // A partial write to eM keeps the other components, so without this they would carry over from
  // the previous export.
  for (const uint32_t slot : SetBits(exports)) context.memexport.data[slot].Store(0.0f);
}

void ClearExportAddress(Context& context) {
  if (context.MayWriteMemory()) context.memexport.address.Store(0.0f);
}

}  // namespace qor::graphics::spirv
