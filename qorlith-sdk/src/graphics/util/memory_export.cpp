/*
 * Finds the guest memory that a shader's exports may reach by decoding the float constants that it
 * uses as stream descriptors. Constant indices are relative to the base of the shader's stage.
 * Each descriptor is checked by its tag bits, sized by its format and merged into the caller's
 * list.
 */
#include "qorlith-sdk/src/graphics/util/memory_export.h"

#include <algorithm>
#include <array>
#include <bit>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"
#include "qorlith-sdk/src/graphics/util/untested_format.h"

namespace qor::graphics::draw_util {
namespace {

// The float constant that describes a stream. Its exponents are fixed, so that the shader's float
// arithmetic leaves the fields intact; they also tell it from an ordinary constant.
struct StreamConstant {
  uint32_t base_words : 30;
  uint32_t x_tag : 2;

  uint32_t y;

  uint32_t unused_0 : 8;
  xenos::TextureFormat format : 6;
  uint32_t unused_1 : 6;
  uint32_t z_tag : 12;

  // The tag 0x96 is a float exponent of 150, so as a float this word is 2^23 + element_count: a
  // count of 256 reads as 8388864.
  uint32_t element_count : 23;
  uint32_t w_tag : 9;

  bool IsStream() const {
    return x_tag == 1 && z_tag == 0x4B0 && w_tag == 0x96 && element_count != 0;
  }
};

StreamConstant ReadStream(const RegisterFile& registers, uint32_t constant) {
  const uint32_t x = reg::SHADER_CONSTANT_000_X + constant * 4;
  return std::bit_cast<StreamConstant>(
      std::array{registers[x], registers[x + 1], registers[x + 2], registers[x + 3]});
}

}  // namespace

void AddMemExportRanges(const RegisterFile& registers, xenos::ShaderType type,
                        const UcodeAnalysis& shader, std::vector<MemExportRange>& ranges) {
  if (!shader.ExportsMemory()) return;
  const bool is_pixel = type == xenos::ShaderType::kPixel;
  const uint32_t base =
      registers.Get<reg::ConstantBase>(is_pixel ? reg::SQ_PS_CONST : reg::SQ_VS_CONST).base;

  for (const uint32_t constant : shader.memexport_stream_constants) {
    const StreamConstant stream = ReadStream(registers, base + constant);
    // Constants without the tags, and streams of no elements, are passed over without a log entry.
    if (!stream.IsStream()) continue;
    const GuestFormatInfo& format = GuestFormatInfo::Get(stream.format);
    if (format.kind != GuestFormatInfo::Kind::kResolvable) {
      QOR_GPU_LOG_ERROR("Unsupported memexport format {}", format.name);
      continue;
    }
    WarnIfUntestedFormat("Memexport", format.format);

    const MemExportRange range{stream.base_words, stream.element_count * format.BytesPerBlock()};
    // The list is not cleared first, so the streams of several shaders can be gathered in it.
    // Streams of 1024 and 4096 bytes at one base leave one range of 4096; ranges with different
    // bases stay apart even where they overlap.
    const auto known = std::ranges::find(ranges, range.base_words, &MemExportRange::base_words);
    if (known == ranges.end()) {
      ranges.push_back(range);
    } else {
      known->size_bytes = std::max(known->size_bytes, range.size_bytes);
    }
  }
}

}  // namespace qor::graphics::draw_util
