/*
 * Holds a GPU texture with its views, and hashes the guest bytes behind it. The base is hashed as
 * one run of memory. For the mips, the bytes that the levels occupy are first worked out from the
 * key and the guest layout, then kept as a sorted list of ranges, which later hashes walk again.
 */
#include "kestrane/src/resources/textures/host_texture.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_format.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace kestrane {
namespace {

using namespace qor::graphics;

// One range for each block of the tail's levels, in one slice. Nothing if that cannot be told.
std::optional<std::vector<MemoryRange>> BlocksOfTail(const Texture& texture) {
  const TextureKey& key = texture.key();
  const texture_util::GuestLayout& layout = texture.guest_layout();
  const GuestFormatInfo& format = GuestFormatInfo::Get(key.format);
  const uint32_t block_bytes = format.BytesPerBlock();
  // The tail's blocks are placed only for a tiled 2D texture whose tail lies in the mips' storage.
  // The block size must be a power of two because the tiling function takes its logarithm.
  if (layout.packed_level == 0 || layout.packed_level > layout.max_level || !key.tiled ||
      key.dimension != xenos::TextureDimension::k2D || !std::has_single_bit(block_bytes)) {
    return std::nullopt;
  }

  std::vector<MemoryRange> blocks;
  // The tiling function counts in blocks: a row of 256 bytes with 8-byte blocks has a pitch of 32.
  const uint32_t pitch = layout.mips[layout.packed_level].row_pitch / block_bytes;
  for (uint32_t level = layout.packed_level; level <= layout.max_level; ++level) {
    const auto origin =
        texture_util::PackedLevelOffset(key.Width(), key.Height(), 1, key.format, level);
    if (!origin) return std::nullopt;
    // A level smaller than a block still takes a whole one: 2 texels with 4-wide blocks give 1.
    const uint32_t width = DivideUp(std::max(key.Width() >> level, 1u), format.block_width);
    const uint32_t height = DivideUp(std::max(key.Height() >> level, 1u), format.block_height);
    for (uint32_t y = origin->y; y < origin->y + height; ++y) {
      for (uint32_t x = origin->x; x < origin->x + width; ++x) {
        const uint32_t offset =
            texture_util::TiledOffset2D(x, y, pitch, format.BytesPerBlockLog2());
        blocks.push_back({offset, block_bytes});
      }
    }
  }
  // Tiling scatters neighbouring blocks, and OccupiedMipRanges joins a block only to the last
  // range, so the blocks must come in ascending order.
  std::ranges::sort(blocks, {}, &MemoryRange::start);
  return blocks;
}

std::vector<MemoryRange> OccupiedMipRanges(const Texture& texture) {
  const MemoryRange mips = texture.GuestRange(TexturePart::kMips);
  const std::optional<std::vector<MemoryRange>> blocks = BlocksOfTail(texture);
  if (!blocks) return {mips};

  const texture_util::GuestLayout& layout = texture.guest_layout();
  const uint32_t tail_offset = layout.mip_offsets[layout.packed_level];
  const uint32_t slice_stride = layout.mips[layout.packed_level].array_slice_stride;
  // The levels before the tail count as one range, padding included. It is empty when the tail
  // starts at offset 0.
  std::vector<MemoryRange> ranges = {{mips.start, tail_offset}};
  for (uint32_t slice = 0; slice < layout.array_size; ++slice) {
    for (const MemoryRange& block : *blocks) {
      const uint32_t start = mips.start + tail_offset + slice * slice_stride + block.start;
      const uint32_t end = start + block.length;
      // A block that would reach past the end of the mips is left out, so the hash stays within
      // the part's guest range.
      if (end > mips.End()) continue;
      // Blocks that touch are joined: 8-byte blocks at 0, 8 and 32 give the ranges 0 to 16 and 32
      // to 40, and the gap is not hashed.
      if (start > ranges.back().End()) ranges.push_back({start, 0});
      ranges.back().length = end - ranges.back().start;
    }
  }
  return ranges;
}

}  // namespace

uint64_t HashGuestRange(const uint8_t* physical_base, MemoryRange range) {
  return XXH3_64bits(physical_base + range.start, range.length);
}

// The views are raw pointers taken from texture_, so texture_ must stay declared before them in
// the class.
HostTexture::HostTexture(TextureCache& cache, const TextureKey& key, gpu::Ref<gpu::Texture> texture)
    : Texture(cache, key, /*track_usage=*/true),
      texture_(std::move(texture)),
      view_(texture_->SampledView()),
      signed_view_(texture_->desc().signed_format != gpu::Format::kUnknown ? texture_->SignedView()
                                                                           : nullptr) {
  SetHostMemory(gpu::TextureBytes(texture_->desc()));
}

uint64_t HostTexture::Hash(TexturePart part, const uint8_t* physical_base) {
  return part == TexturePart::kBase ? HashGuestRange(physical_base, GuestRange(part))
                                    : HashMips(physical_base);
}

uint64_t HostTexture::HashMips(const uint8_t* physical_base) {
  // OccupiedMipRanges returns at least one range, so an empty list can only mean that it has not
  // been worked out yet.
  if (mip_ranges_.empty()) mip_ranges_ = OccupiedMipRanges(*this);
  if (mip_ranges_.size() == 1) return HashGuestRange(physical_base, mip_ranges_.front());

  XXH3_state_t state;
  // A state on the stack needs this before its first reset. Streaming the ranges gives the same
  // hash as if their bytes lay end to end.
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset(&state);
  for (const MemoryRange& range : mip_ranges_) {
    XXH3_64bits_update(&state, physical_base + range.start, range.length);
  }
  return XXH3_64bits_digest(&state);
}

}  // namespace kestrane
