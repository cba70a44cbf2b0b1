/*
 * Works out the dispatches and copies for a range of a texture's levels without touching the GPU.
 * Planner walks the levels upwards: it locates each stored level in guest memory, gives it room in
 * the scratch buffer, adds a dispatch for each array layer, and then adds the copies into the
 * texture. Levels that share a packed tail are converted once, with the first of them, and the
 * later ones add only copies.
 */
#include "kestrane/src/resources/textures/load_plan.h"

#include <algorithm>

#include "kestrane/src/gpu/format.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/texture_format.h"

namespace kestrane {
namespace {

using namespace qor::graphics;
using texture_util::GuestLayout;

// A level that has data of its own in guest memory, and its place in the scratch buffer.
struct StoredLevel {
  TexturePart part;
  const GuestLayout::Level* guest;
  // Bytes from the start of the part to the first array layer.
  uint32_t guest_offset;
  gpu::Extent size{};  // In texels.

  uint64_t host_offset = 0;
  uint32_t host_pitch = 0;  // Bytes.
  uint32_t host_rows = 0;   // Of host blocks, in one depth slice.

  // One array layer with all its depth slices. Widened first, so that the product is taken in 64
  // bits.
  uint64_t HostLayerBytes() const { return uint64_t{host_pitch} * host_rows * size.depth; }
};

class Planner {
 public:
  // The key's depth means slices for a 3D texture and array layers for any other, so at most one
  // of depth_ and layers_ is above 1. The format needs a load kind other than kNone, or there is
  // no shader to look up.
  Planner(const Texture& texture, const HostFormat& format)
      : key_(texture.key()),
        layout_(texture.guest_layout()),
        guest_(GuestFormatInfo::Get(key_.format)),
        host_(gpu::Describe(format.format)),
        blocks_per_thread_(LoadShaderOf(format.load_kind).blocks_per_thread),
        depth_(key_.Is3D() ? key_.Depth() : 1),
        layers_(key_.Is3D() ? 1 : key_.Depth()) {}

  LoadPlan Plan(uint32_t first_level, uint32_t last_level) {
    // Kept across iterations, because later levels of a tail copy from the storage of its first.
    // With packed_level 3 and levels 1 to 5, levels 1, 2 and 3 are converted, while 4 and 5 reuse
    // what 3 left here.
    StoredLevel stored{};
    for (uint32_t level = first_level; level <= last_level; ++level) {
      // The base is always stored apart, even when it is packed like the tail.
      const bool in_previous_tail = level > std::max({layout_.packed_level, first_level, 1u});
      if (!in_previous_tail) {
        stored = Locate(level);
        Allocate(stored);
        AddDispatches(stored);
      }
      AddCopies(level, stored);
    }
    // Moves the plan out, so a Planner serves for one call.
    return std::move(plan_);
  }

 private:
  gpu::Extent LevelSize(uint32_t level) const {
    return {std::max(key_.Width() >> level, 1u), std::max(key_.Height() >> level, 1u),
            std::max(depth_ >> level, 1u)};
  }

  StoredLevel Locate(uint32_t level) const {
    // All levels in the tail share the entry of its first level.
    const uint32_t index = std::min(level, layout_.packed_level);
    StoredLevel stored = level == 0 ? StoredLevel{TexturePart::kBase, &layout_.base, 0}
                                    : StoredLevel{TexturePart::kMips, &layout_.mips[index],
                                                  layout_.mip_offsets[index]};
    stored.size = LevelSize(level);
    // A packed level is converted at the full stored extent, not at its own size, so that the
    // scratch copy holds every level of the tail.
    if (level >= layout_.packed_level) {
      stored.size = {stored.guest->x_extent * guest_.block_width,
                     stored.guest->y_extent * guest_.block_height, stored.guest->z_extent};
    }
    return stored;
  }

  void Allocate(StoredLevel& stored) {
    // Rows are padded to whole threads' worth of blocks. A BC1 level 20 texels wide, at 4 blocks
    // of 4 texels per thread, is padded to 32 texels, which is 8 host blocks of 8 bytes: a pitch
    // of 64.
    const uint32_t width = AlignUp(stored.size.width, guest_.block_width * blocks_per_thread_);
    stored.host_pitch = host_.Blocks(width) * host_.block_bytes;
    stored.host_rows = host_.Blocks(stored.size.height);
    stored.host_offset = plan_.buffer_bytes;
    plan_.buffer_bytes += stored.HostLayerBytes() * layers_;
  }

  // A tiled 3D texture with endian value 2 gives 1 | 2 | 8 | 0x90, which is 0x9B.
  uint32_t Flags() const {
    return (key_.tiled ? LoadConstants::kFlagTiled : 0) |
           (key_.Is3D() ? LoadConstants::kFlag3D : 0) |
           static_cast<uint32_t>(key_.endian) << LoadConstants::kEndianShift |
           LoadConstants::kFlagsUnscaled;
  }

  void AddDispatches(const StoredLevel& stored) {
    const GuestLayout::Level& guest = *stored.guest;
    const uint32_t width_blocks = DivideUp(stored.size.width, guest_.block_width);
    const uint32_t height_blocks = DivideUp(stored.size.height, guest_.block_height);
    // Each group covers one depth slice. At 16 blocks per thread it spans 64 by 32 blocks, so 100
    // by 40 blocks take 2 by 2 groups.
    const gpu::Extent groups{
        DivideUp(width_blocks, LoadShader::kGroupThreadsX * blocks_per_thread_),
        DivideUp(height_blocks, LoadShader::kGroupThreadsY), stored.size.depth};
    for (uint32_t layer = 0; layer < layers_; ++layer) {
      const uint64_t host_offset = stored.host_offset + layer * stored.HostLayerBytes();
      const LoadConstants constants{
          .flags = Flags(),
          .guest_offset = stored.guest_offset + layer * guest.array_slice_stride,
          .guest_pitch = key_.tiled ? guest.row_pitch / guest_.BytesPerBlock() : guest.row_pitch,
          .guest_z_stride = guest.z_slice_stride,
          .width_blocks = width_blocks,
          .height_blocks = height_blocks,
          .depth = stored.size.depth,
          .host_offset = static_cast<uint32_t>(host_offset),
          .host_pitch = stored.host_pitch,
          .height_texels = stored.size.height};
      plan_.dispatches.push_back({stored.part, constants, groups});
    }
  }

  // Bytes from the start of a converted tail to one of its levels.
  uint64_t OffsetInTail(uint32_t level, const StoredLevel& stored) const {
    if (level < layout_.packed_level) return 0;
    const texture_util::BlockOffset block =
        texture_util::PackedLevelOffset(key_.Width(), key_.Height(), depth_, key_.format, level)
            .value_or(texture_util::BlockOffset{});
    // The offset is in guest blocks, so it goes through texels to host blocks. Guest block 4 of a
    // 4-wide format starts at texel 16, which is host block 4 if the texture stays compressed and
    // host texel 16 if it is unpacked.
    const uint32_t x = host_.Blocks(block.x * guest_.block_width);
    const uint32_t y = host_.Blocks(block.y * guest_.block_height);
    return (uint64_t{block.z} * stored.host_rows + y) * stored.host_pitch + x * host_.block_bytes;
  }

  void AddCopies(uint32_t level, const StoredLevel& stored) {
    const uint64_t offset = stored.host_offset + OffsetInTail(level, stored);
    // The pitch is that of the stored level, so a small level is cut out of the tail's wider rows.
    const gpu::TexelLayout layout{stored.host_pitch, stored.host_pitch * stored.host_rows};
    for (uint32_t layer = 0; layer < layers_; ++layer) {
      plan_.copies.push_back(
          {offset + layer * stored.HostLayerBytes(), layout, {.mip = level, .layer = layer}});
    }
  }

  const TextureKey& key_;
  const GuestLayout& layout_;
  const GuestFormatInfo& guest_;
  const gpu::FormatInfo& host_;
  const uint32_t blocks_per_thread_;
  const uint32_t depth_;
  const uint32_t layers_;
  LoadPlan plan_;
};

}  // namespace

LoadPlan PlanLoad(const Texture& texture, TextureParts parts, const HostFormat& format) {
  // Base alone gives levels 0 to 0, mips alone 1 to highest_level. When the first is above the
  // last, as for mips of a texture with a single level, the plan stays empty.
  return Planner(texture, format)
      .Plan(parts.base ? 0 : 1, parts.mips ? texture.key().highest_level : 0);
}

}  // namespace kestrane
