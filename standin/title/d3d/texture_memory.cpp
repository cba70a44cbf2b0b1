/*
 * Turns a texture description into a fetch constant backed by guest pages, and writes texel data
 * into the places where that constant says the GPU will look. Allocation fills in every field but
 * the page numbers, derives the layout from that, then allocates by the layout's sizes. Storing
 * recomputes the same layout from the fetch constant alone, so nothing else has to be kept between
 * the two calls.
 */
#include "standin/title/d3d/texture_memory.h"

#include <algorithm>
#include <stdexcept>

#include "qor/memory/memory.h"
#include "standin/title/guest_memory.h"

namespace sample::d3d {
namespace {

using xenos::TextureDimension;

uint32_t DivideRoundingUp(uint32_t value, uint32_t divisor) {
  return (value + divisor - 1) / divisor;
}

// Packs each side less one, so no side may be 0. Fields are 11, 11 and 10 bits for 3D, and 13, 13
// and 6 for 2D and cubes; a larger side would spill into its neighbour.
uint32_t SizeWord(const TextureDescription& texture) {
  const uint32_t x = texture.width - 1;
  const uint32_t y = texture.height - 1;
  const uint32_t z = texture.depth - 1;
  if (texture.dimension == TextureDimension::k1D) return x;
  return texture.dimension == TextureDimension::k3D ? x | y << 11 | z << 22 : x | y << 13 | z << 26;
}

// In units of 32 texels. Rows are whole tiles, and without tiling whole 256 bytes too.
uint32_t Pitch(const TextureDescription& texture) {
  // For example, a linear texture 100 texels wide with 8-byte blocks of 4x4 needs rows of 256 / 8
  // = 32 blocks, or 128 texels, which gives a pitch of 4.
  const BlockFormat format = BlockFormat::Of(texture.format);
  const uint32_t blocks =
      texture.tiled ? kTileSize : std::max(kTileSize, 256 / format.BytesPerBlock());
  const uint32_t texels = blocks * format.width;
  return DivideRoundingUp(texture.width, texels) * texels / kTileSize;
}

// Returns a physical page number, the form that base_page and mip_page take. An address of 0 means
// that the allocation failed.
uint32_t AllocatePages(qor::memory::Memory& memory, uint32_t bytes) {
  const uint32_t address =
      memory.AllocatePhysical(DivideRoundingUp(bytes, xenos::kPageSize) * xenos::kPageSize);
  if (address == 0) throw std::bad_alloc();
  return qor::memory::Memory::GetPhysicalAddress(address) >> xenos::kPageShift;
}

// Where the blocks of one level of one slice go.
class LevelStorage {
 public:
  LevelStorage(const xenos::TextureFetchConstant& fetch, uint32_t level, uint32_t slice)
      : fetch_(fetch), format_(BlockFormat::Of(fetch.format)) {
    const TextureLayout layout = LayoutOf(fetch);
    if (level > layout.max_level || slice >= layout.array_size) {
      throw std::out_of_range("the texture has no such level or slice");
    }
    // All levels of the packed tail share the storage of its first level: with packed_level 5,
    // level 7 uses entry 5. kNotPacked is the largest uint32_t, so it leaves the level unchanged.
    const uint32_t stored = std::min(level, layout.packed_level);
    layout_ = level == 0 ? layout.base : layout.mips[stored];
    address_ = level == 0 ? fetch.BaseAddress() : fetch.MipAddress() + layout.mip_offsets[stored];
    address_ += kPhysicalWindow + slice * layout_.array_slice_stride;

    const TextureSize size = TextureSize::Of(fetch);
    const uint32_t width = size.width_minus_1 + 1;
    const uint32_t height = size.height_minus_1 + 1;
    const uint32_t depth = fetch.dimension == TextureDimension::k3D ? size.depth_minus_1 + 1 : 1;
    // Texels are halved per level before rounding up to blocks: 100 texels at level 3 are 12, or 3
    // blocks of 4. A side never falls below one block.
    extent_ = {DivideRoundingUp(std::max(width >> level, 1u), format_.width),
               DivideRoundingUp(std::max(height >> level, 1u), format_.height),
               std::max(depth >> level, 1u)};
    if (level >= layout.packed_level) {
      origin_ = PackedLevelOffset(width, height, depth, fetch.format, level).value();
    }
  }

  BlockOffset extent() const { return extent_; }

  // Takes block coordinates within the level. The tail origin has to be added before the address
  // is computed, because tiled offsets do not grow linearly with x and y.
  uint32_t BlockAddress(uint32_t x, uint32_t y, uint32_t z) const {
    x += origin_.x;
    y += origin_.y;
    z += origin_.z;
    const uint32_t bytes = format_.BytesPerBlock();
    if (!fetch_.tiled) {
      return address_ + (z * layout_.z_slice_stride + y) * layout_.row_pitch + x * bytes;
    }
    const uint32_t pitch = layout_.row_pitch / bytes;
    const uint32_t log2 = format_.BytesPerBlockLog2();
    return address_ + (fetch_.dimension == TextureDimension::k3D
                           ? TiledOffset3D(x, y, z, pitch, layout_.z_slice_stride, log2)
                           : TiledOffset2D(x, y, pitch, log2));
  }

 private:
  // A reference, so the fetch constant must outlive this object.
  const xenos::TextureFetchConstant& fetch_;
  const BlockFormat format_;
  TextureLayout::Level layout_;
  uint32_t address_ = 0;
  BlockOffset origin_;
  BlockOffset extent_;
};

}  // namespace

xenos::TextureFetchConstant AllocateTexture(qor::memory::Memory& memory,
                                            const TextureDescription& description) {
  const bool has_mips = description.levels > 1;
  xenos::TextureFetchConstant fetch{
      .type = xenos::FetchConstantType::kTexture,
      .clamp_x = description.clamp,
      .clamp_y = description.clamp,
      .clamp_z = description.clamp,
      .pitch = Pitch(description),
      .tiled = description.tiled,
      .format = description.format,
      .endian = description.endian,
      .stacked = description.dimension == TextureDimension::k2D && description.depth > 1,
      .size = SizeWord(description),
      .swizzle = description.swizzle,
      .mag_filter = description.filter,
      .min_filter = description.filter,
      .mip_filter = has_mips ? description.filter : xenos::TextureFilter::kBaseMap,
      .highest_level = description.levels - 1,
      .dimension = description.dimension,
      .packed_mips = description.packed_mips};
  // Needs the size, pitch, format and mip fields set above; the page numbers are still 0 here.
  const TextureLayout layout = LayoutOf(fetch);
  fetch.base_page = AllocatePages(memory, layout.base.array_slice_stride * layout.array_size);
  if (layout.mips_total_extent > 0)
    fetch.mip_page = AllocatePages(memory, layout.mips_total_extent);
  return fetch;
}

// Throws std::bad_optional_access for a texture too large for memory.
TextureLayout LayoutOf(const xenos::TextureFetchConstant& fetch) {
  return TextureLayout::Of(fetch).value();
}

void StoreTextureLevel(GuestView guest, const xenos::TextureFetchConstant& fetch, uint32_t level,
                       uint32_t slice, std::span<const uint8_t> blocks) {
  const LevelStorage storage(fetch, level, slice);
  const auto [columns, rows, layers] = storage.extent();
  const uint32_t block_bytes = BlockFormat::Of(fetch.format).BytesPerBlock();
  // Checked before anything is written; it also keeps `source` from running past the end in the
  // loops below.
  if (blocks.size() != size_t{columns} * rows * layers * block_bytes) {
    throw std::length_error("the data does not have the size of the texture's level");
  }
  // Each swap mode moves the bytes of a dword by flipping bits of their addresses.
  constexpr uint32_t kAddressFlips[] = {0, 1, 3, 2};
  // With k8in32, bytes 0 to 3 land at 3, 2, 1, 0; with k16in32, at 2, 3, 0, 1. The flip applies to
  // the whole address, not to `i`, so that blocks smaller than a dword also trade places within
  // it.
  const uint32_t flip = kAddressFlips[static_cast<uint32_t>(fetch.endian)];
  auto source = blocks.begin();
  // Runs through the rows of all layers in turn: with 4 rows per layer, row 9 is y 1 of layer 2.
  for (uint32_t row = 0; row < rows * layers; ++row) {
    for (uint32_t x = 0; x < columns; ++x) {
      const uint32_t block = storage.BlockAddress(x, row % rows, row / rows);
      for (uint32_t i = 0; i < block_bytes; ++i) *guest.Host((block + i) ^ flip) = *source++;
    }
  }
}

}  // namespace sample::d3d
