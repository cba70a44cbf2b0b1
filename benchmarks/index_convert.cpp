// A frame's worth of index conversions of every kind, against copying what they produce.

#include <cstring>
#include <vector>

#include "benchmarks/harness.h"
#include "qorlith-sdk/src/graphics/index_conversion.h"

namespace {

using namespace qor::graphics;
using xenos::IndexFormat;
using xenos::PrimitiveType;

constexpr uint32_t kIndicesPerDraw = 16'384;
constexpr uint32_t kResetIndex = 0x7FFF;
constexpr uint32_t kResetInterval = 64;
constexpr uint32_t kDrawsOfEachKind = 24;
constexpr size_t kFrameBytes = 32 << 20;

class FrameBuffer final : public ConvertedIndexAllocator {
 public:
  // Hands out space from front to back, with the offset as the handle. `used` also grows when a
  // request does not fit, so later requests get null too until `used` is set back to 0.
  void* RequestHostConvertedIndexBufferForCurrentFrame(IndexFormat format, uint32_t index_count,
                                                       bool, uint32_t, size_t& handle) override {
    handle = used;
    used += index_count * xenos::IndexSize(format);
    return used <= bytes.size() ? &bytes[handle] : nullptr;
  }

  std::vector<uint8_t> bytes = std::vector<uint8_t>(kFrameBytes);
  size_t used = 0;
};

struct Draw {
  IndexCacheKey key;
  std::vector<uint8_t> indices;
};

// kNone stands for a strip whose reset index must be replaced.
Draw MakeDraw(PrimitiveType type, IndexFormat format) {
  const uint32_t size = xenos::IndexSize(format);
  Draw draw{{.count = kIndicesPerDraw, .format = format, .converted_from = type},
            std::vector<uint8_t>(kIndicesPerDraw * size)};
  // Only these draws name a reset index in their key. The other kinds hold the same values in
  // their data, but as ordinary indices.
  if (type == PrimitiveType::kNone) draw.key.reset_index = kResetIndex;
  for (uint32_t i = 0; i < kIndicesPerDraw; ++i) {
    // Every 64th index, at i = 63, 127 and so on, is the reset index. The others stop at 16,383,
    // below 0x7FFF, so none of them is taken for a reset.
    const uint32_t index = i % kResetInterval == kResetInterval - 1 ? kResetIndex : i;
    // Copies the low bytes on a little-endian host, so one 32-bit value serves both formats.
    std::memcpy(&draw.indices[i * size], &index, size);
  }
  return draw;
}

}  // namespace

int main() {
  using enum PrimitiveType;
  std::vector<Draw> draws;
  for (const PrimitiveType type : {kTriangleFan, kQuadList, kLineLoop, kNone}) {
    for (const IndexFormat format : {IndexFormat::k16Bit, IndexFormat::k32Bit}) {
      // Four kinds in two formats, 24 times each, make 192 draws.
      draws.insert(draws.end(), kDrawsOfEachKind, MakeDraw(type, format));
    }
  }

  FrameBuffer frame;
  IndexConverter converter(frame);
  const double ours = benchmarks::SecondsPerCall([&] {
    // Each call starts again at the front of the buffer; otherwise the space would run out after
    // some calls and Convert would have nowhere to write.
    frame.used = 0;
    for (const Draw& draw : draws) {
      const auto result =
          converter.Convert(draw.key, draw.indices.data(), /*full_32bit_indices=*/true);
      benchmarks::Require(result && result->index_source == IndexSource::kConverted,
                          "every draw is converted");
    }
  });

  // `used` still holds the output size of the last conversion pass, so the baseline must be
  // measured after ours.
  std::vector<uint8_t> copy(frame.used);
  const double baseline = benchmarks::SecondsPerCall([&] {
    std::memcpy(copy.data(), frame.bytes.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  });
  benchmarks::Report("index_convert", ours, baseline, 5);
}
