/*
 * Writes a texture resolved on the host's GPU back into guest memory when the game locks it.
 * Execute checks that the texture still matches the resolve and that the host format and memory
 * range can be handled, then reads the host image and hands it to StoreTexels. That samples it at
 * the guest's size, tiles it where the fetch constant asks and swaps its bytes. Finally the
 * resolve's hash is renewed. Returning before StoreTexels leaves guest memory untouched.
 */
#include "kestrane/src/renderer/read_back.h"

#include <chrono>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "kestrane/src/renderer/guest_texture.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace kestrane::renderer {
namespace {

namespace texture_util = qor::graphics::texture_util;

constexpr uint32_t kLoggedReadBacks = 16;
constexpr uint32_t kTexelBytesLog2 = 2;
constexpr size_t kTexelBytes = 1 << kTexelBytesLog2;

// The host texel under the centre of a guest texel.
size_t HostTexel(uint32_t position, uint32_t guest_size, uint32_t host_size) {
  // The doubled terms keep the half-texel centre in integers: from guest size 640 to host size
  // 1280, positions 0 and 1 give 1 and 3. At equal sizes a position maps to itself.
  return (2 * uint64_t{position} + 1) * host_size / (2 * guest_size);
}

void StoreTexels(std::span<const uint8_t> texels, const ResolvedTexture& resolved,
                 const xenos::TextureFetchConstant& fetch, uint32_t row_pitch,
                 std::span<uint8_t> level) {
  // The fetch constant counts its pitch in tiles, while the tiling function wants texels.
  const uint32_t pitch_texels = fetch.pitch * texture_util::kTileSize;
  for (uint32_t y = 0; y < resolved.guest.height; ++y) {
    const size_t host_row =
        HostTexel(y, resolved.guest.height, resolved.host_height) * resolved.host_width;
    for (uint32_t x = 0; x < resolved.guest.width; ++x) {
      const size_t offset = fetch.tiled ? static_cast<uint32_t>(texture_util::TiledOffset2D(
                                              x, y, pitch_texels, kTexelBytesLog2))
                                        : size_t{y} * row_pitch + x * kTexelBytes;
      // A texel that would end beyond the level's extent is left out, so the write stays inside
      // the mapped range.
      if (offset + kTexelBytes > level.size()) continue;
      const size_t host_texel = host_row + HostTexel(x, resolved.guest.width, resolved.host_width);
      uint32_t texel;
      std::memcpy(&texel, &texels[host_texel * kTexelBytes], kTexelBytes);
      texel = xenos::Swap(texel, fetch.endian);
      std::memcpy(&level[offset], &texel, kTexelBytes);
    }
  }
}

}  // namespace

void ReadBack::Execute(const Command& command) {
  const auto start = std::chrono::steady_clock::now();
  const GuestTexture texture(*command.dest_texture);
  const auto format = static_cast<uint32_t>(texture.fetch().format);
  ResolvedTexture* resolved = core_.resolved_textures.FindOfKind(command.value, /*cube=*/false);
  // The key only identifies the memory. If the game now describes it with another format or size,
  // the resolved image is not what this lock expects.
  if (!texture.is_2d() || !resolved || resolved->guest.format != texture.fetch().format ||
      GuestSize{resolved->guest.width, resolved->guest.height} != texture.Size()) {
    return;
  }
  if (resolved->host_format != gpu::Format::kRgba8Unorm) {
    if (std::exchange(logged_format_, true)) return;
    QOR_LOG_WARN(
        "[kestrane] a resolved texture of guest format {} locked by the game: not read back (RGBA8 "
        "only, D171)",
        format);
    return;
  }

  const auto level = texture.BaseLevel(/*layers=*/1);
  if (!level) return;
  // The page key serves as the physical start address, and the extent bounds what StoreTexels may
  // write.
  const qor::graphics::MemoryRange range{command.value, level->level_data_extent};
  uint8_t* memory =
      range.InPhysicalMemory() ? core_.resolved_textures.HostPointer(range.start) : nullptr;
  if (!memory) return;

  const RecordQueue::DirectSection direct(core_.queue());
  const std::vector<uint8_t> texels = core_.device->context().ReadTexture(*resolved->texture);
  if (texels.empty()) return;
  StoreTexels(texels, *resolved, texture.fetch(), level->row_pitch, {memory, range.length});
  // Or our own write would count as the game's, and the texture be given up.
  resolved->data_hash = core_.resolved_textures.HashGuestData(*resolved);
  core_.ForgetBoundState();

  if (logged_count_ == kLoggedReadBacks) return;
  // The sixteenth read-back is the last one logged, and its message says so.
  const bool last = ++logged_count_ == kLoggedReadBacks;
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  QOR_LOG_INFO(
      "[kestrane] read back for the game's lock (D171): {:#x} {}x{} guest format {} ({}), {:.2f} "
      "ms{}",
      command.value, resolved->guest.width, resolved->guest.height, format,
      texture.fetch().tiled ? "tiled" : "linear", elapsed.count(),
      last ? " (not logged again)" : "");
}

}  // namespace kestrane::renderer
