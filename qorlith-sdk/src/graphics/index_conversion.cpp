#include "qorlith-sdk/src/graphics/index_conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

namespace qor::graphics {
namespace {

using xenos::IndexFormat;
using xenos::PrimitiveType;

// The console's GPU reads only this much of a 32-bit index.
constexpr uint32_t kIndexBits = 0x00FFFFFF;

template <typename Index>
constexpr Index kRestart = std::numeric_limits<Index>::max();

// The loops below have no early exits or branches, so that the compiler vectorises them.

template <typename Index>
bool Contains(std::span<const Index> indices, Index mask, Index value) {
  Index found = 0;
  for (const Index index : indices) found |= (index & mask) == value ? kRestart<Index> : 0;
  return found != 0;
}

template <typename Index>
Index* WriteFan(std::span<const Index> fan, Index* __restrict out) {
  const Index centre = fan[0];
  for (size_t i = 1; i + 1 < fan.size(); ++i, out += 3) {
    std::memcpy(out, &fan[i], 2 * sizeof(Index));
    out[2] = centre;
  }
  return out;
}

template <typename Index>
Index* WriteQuads(std::span<const Index> quads, Index* __restrict out) {
  for (size_t i = 0; i + 4 <= quads.size(); i += 4, out += 6) {
    // a b c d becomes a b c, a c d.
    std::memcpy(out, &quads[i], 4 * sizeof(Index));
    std::memcpy(out + 4, &quads[i + 2], 2 * sizeof(Index));
    out[3] = quads[i];
  }
  return out;
}

template <typename Index, typename Out>
Out* WriteLoop(std::span<const Index> loop, Index mask, Out* __restrict out) {
  for (const Index index : loop) *out++ = index & mask;
  *out++ = loop[0] & mask;
  return out;
}

// One buffer's conversion. Index is the guest's index type, Out the host's.
template <typename Index>
class Conversion {
 public:
  Conversion(const IndexCacheKey& key, const void* data, bool full_32bit_indices,
             ConvertedIndexAllocator& allocator, std::vector<ResetSegment>& segments)
      : key_(key),
        indices_(static_cast<const Index*>(data), key.count),
        mask_(kIs16Bit ? kRestart<Index> : static_cast<Index>(xenos::Swap(kIndexBits, key.endian))),
        reset_(static_cast<Index>(key.reset_index.value_or(0))),
        needs_host_order_(!kIs16Bit && !full_32bit_indices),
        allocator_(allocator),
        segments_(segments),
        result_{.host_vertex_count = key.count,
                .index_source = IndexSource::kGuestMemory,
                .index_format = key.format,
                .index_endian = key.endian,
                .primitive_reset = key.reset_index.has_value()} {}

  std::optional<HostIndices> Run() {
    const bool done = key_.converted_from != PrimitiveType::kNone ? ConvertPrimitives()
                      : key_.copy_24_bit                          ? Copy24Bit()
                                                                  : ReplaceReset();
    return done ? std::optional(result_) : std::nullopt;
  }

 private:
  static constexpr bool kIs16Bit = std::is_same_v<Index, uint16_t>;

  bool HasReset() const { return key_.reset_index && Contains(indices_, mask_, reset_); }

  // Whether a real vertex has the number at which the host restarts a 16-bit strip.
  bool NeedsWidening() const {
    return kIs16Bit && reset_ != kRestart<Index> && Contains(indices_, mask_, kRestart<Index>);
  }

  template <typename Out>
  Out* Allocate(bool coalign) {
    result_.index_source = IndexSource::kConverted;
    result_.index_format = sizeof(Out) == 2 ? IndexFormat::k16Bit : IndexFormat::k32Bit;
    return static_cast<Out*>(allocator_.RequestHostConvertedIndexBufferForCurrentFrame(
        result_.index_format, result_.host_vertex_count, coalign, key_.base, result_.index_buffer));
  }

  // A host that takes only the low 24 bits of an index cannot leave the swap to the shader.
  template <typename Out>
  void FinishByteOrder(Out* out) {
    if (!needs_host_order_) return;
    for (Out& index : std::span(out, result_.host_vertex_count)) {
      if (result_.primitive_reset && index == kRestart<Out>) continue;
      index = static_cast<Out>(xenos::Swap(index & mask_, key_.endian));
    }
    result_.index_endian = xenos::Endian::kNone;
  }

  bool ReplaceReset() {
    const bool has_reset = HasReset();
    if (NeedsWidening()) {
      // Host strips always restart at the all-ones index, so the flag alone would not save vertex
      // 65535 in a buffer without resets.
      result_.primitive_reset = has_reset;
      return CopyWithHostReset<uint32_t>();
    }
    return !has_reset || CopyWithHostReset<Index>();
  }

  template <typename Out>
  bool CopyWithHostReset() {
    Out* const __restrict out = Allocate<Out>(/*coalign=*/true);
    if (!out) return false;
    for (size_t i = 0; i < indices_.size(); ++i) {
      const Index index = indices_[i] & mask_;
      out[i] = index == reset_ ? kRestart<Out> : index;
    }
    FinishByteOrder(out);
    return true;
  }

  bool Copy24Bit() {
    Index* const out = Allocate<Index>(/*coalign=*/true);
    if (!out) return false;
    std::ranges::transform(indices_, out, [&](Index index) { return index & mask_; });
    FinishByteOrder(out);
    return true;
  }

  bool ConvertPrimitives() {
    SplitAtResets();
    result_.primitive_reset = false;
    if (key_.converted_from == PrimitiveType::kLineLoop) {
      const bool several = segments_.size() > 1;
      return several && NeedsWidening() ? WriteLoops<uint32_t>() : WriteLoops<Index>();
    }
    Index* const start = Allocate<Index>(/*coalign=*/false);
    if (!start) return false;
    Index* out = start;
    for (const auto [first, count] : segments_) {
      const auto run = indices_.subspan(first, count);
      out = key_.converted_from == PrimitiveType::kTriangleFan ? WriteFan(run, out)
                                                               : WriteQuads(run, out);
    }
    FinishByteOrder(start);
    return true;
  }

  // Loops become one line strip, so they need restarts between them.
  template <typename Out>
  bool WriteLoops() {
    result_.primitive_reset = segments_.size() > 1;
    if (result_.primitive_reset)
      result_.host_vertex_count += static_cast<uint32_t>(segments_.size() - 1);
    Out* const start = Allocate<Out>(/*coalign=*/false);
    if (!start) return false;
    // Unmasked, a real index could look like a restart.
    const Index mask = result_.primitive_reset ? mask_ : kRestart<Index>;
    Out* out = start;
    for (const auto [first, count] : segments_) {
      if (out != start) *out++ = kRestart<Out>;
      out = WriteLoop(indices_.subspan(first, count), mask, out);
    }
    FinishByteOrder(start);
    return true;
  }

  // Lists the runs that are long enough to draw something, and counts their converted indices.
  void SplitAtResets() {
    segments_.clear();
    result_.host_vertex_count = 0;
    uint32_t first = 0;
    const auto end_segment_at = [&](uint32_t end) {
      if (const uint32_t converted = ConvertedIndexCount(key_.converted_from, end - first)) {
        segments_.push_back({first, end - first});
        result_.host_vertex_count += converted;
      }
      first = end + 1;
    };
    if (HasReset()) {
      for (uint32_t i = 0; i < indices_.size(); ++i) {
        if ((indices_[i] & mask_) == reset_) end_segment_at(i);
      }
    }
    end_segment_at(key_.count);
  }

  const IndexCacheKey& key_;
  const std::span<const Index> indices_;
  const Index mask_;  // The bits of an index that count, in the guest's byte order.
  const Index reset_;
  const bool needs_host_order_;
  ConvertedIndexAllocator& allocator_;
  std::vector<ResetSegment>& segments_;
  HostIndices result_;
};

}  // namespace

uint32_t ConvertedIndexCount(PrimitiveType type, uint32_t count) {
  switch (type) {
    case PrimitiveType::kTriangleFan:
      return count < 3 ? 0 : (count - 2) * 3;
    case PrimitiveType::kLineLoop:
      return count < 2 ? 0 : count + 1;
    case PrimitiveType::kQuadList:
      return count / 4 * 6;
    default:
      return count;
  }
}

std::optional<HostIndices> IndexConverter::Convert(const IndexCacheKey& key, const void* data,
                                                   bool full_32bit_indices) {
  if (key.format == IndexFormat::k16Bit) {
    return Conversion<uint16_t>(key, data, full_32bit_indices, allocator_, segments_).Run();
  }
  return Conversion<uint32_t>(key, data, full_32bit_indices, allocator_, segments_).Run();
}

}  // namespace qor::graphics
