/*
 * Turns block coordinates in tiled textures into byte offsets, and block ranges into the bytes
 * that their tiles reach. An offset is built in two steps: tile number and position within the
 * tile form a compact offset, then MakeRoomForBankBits spreads it and bits taken from the
 * coordinates fill the gaps. The extent functions spread the last tile's number in the same way,
 * so offsets and extents have to change together.
 */
#include "qorlith-sdk/src/graphics/texture_tiling.h"

namespace qor::graphics::texture_util {
namespace {

constexpr uint32_t TilesIn(uint32_t blocks) {
  return (blocks + kTileSize - 1) / kTileSize;
}

// Opens the gaps in an offset where the bank bits go: two above bit 5 and one more above bit 8.
template <typename T>
constexpr T MakeRoomForBankBits(T offset) {
  // Bits 0 to 5 stay, bits 6 to 8 move up by two and the rest by three, which leaves bits 6, 7 and
  // 11 clear: 0x240 becomes 0x1100. The callers count on those zeros when they add the bank bits.
  return ((offset & ~T{0x1FF}) << 3) + ((offset & 0x1C0) << 2) + (offset & 0x3F);
}

// Rows alternate in runs of 16 bytes.
constexpr uint32_t InterleaveRows(uint32_t offset_in_row, int32_t y) {
  return ((offset_in_row & ~0xFu) << 1) + ((y & 1) << 4) + (offset_in_row & 0xF);
}

}  // namespace

int32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  const uint32_t tile = TilesIn(pitch) * (y >> 5) + (x >> 5);
  // The lowest bit of y is left out because InterleaveRows puts it in bit 4. With 4-byte blocks, x
  // = 5, y = 1 gives 20, which interleaves to 32 + 16 + 4 = 52.
  const uint32_t in_tile = ((x & 7) + ((y & 0xE) << 2)) << bytes_per_block_log2;
  const uint32_t offset = (tile << (bytes_per_block_log2 + 7)) + InterleaveRows(in_tile, y);
  const uint32_t bank_bits = (((x >> 3) + ((y >> 2) & 2)) & 3) << 6 | (y & 0x10) << 7;
  return static_cast<int32_t>(MakeRoomForBankBits(offset) + bank_bits);
}

int32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                      uint32_t bytes_per_block_log2) {
  const uint32_t slice_shift = bytes_per_block_log2 + 6;
  // Tiles are 16 rows high here but the height is padded to 32, so a layer of four slices takes an
  // even number of tile rows.
  const uint32_t tile_row = TilesIn(height) * 2 * (z >> 2) + (y >> 4);
  const uint32_t tile = TilesIn(pitch) * tile_row + (x >> 5);
  const uint32_t in_tile = ((x & 7) + ((y & 6) << 2)) << bytes_per_block_log2;
  const uint32_t offset = ((tile << slice_shift & 0x0FFFFFFF) << 2) + ((z & 3) << slice_shift) +
                          InterleaveRows(in_tile, y);
  const uint32_t bank = (y >> 3) + (z >> 2);
  const uint32_t bank_bits = (((x >> 3) + bank * 2) & 3) << 6 | (bank & 1) << 11;
  return static_cast<int32_t>(MakeRoomForBankBits(offset) + bank_bits);
}

uint64_t TiledExtent2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                       uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0) return 0;
  const uint64_t last_tile = uint64_t{TilesIn(pitch)} * ((bottom - 1) >> 5) + ((right - 1) >> 5);
  // Tiles of 1- and 2-byte blocks share their pages with others, so they reach past their size.
  constexpr uint32_t kSmallBlockReach[] = {0xA00, 0xC00};
  // With 1-byte blocks the compact offset within a tile has 7 bits, so its last byte lies at 0x800
  // + 0x100 + 0xC0 + 0x3F = 0x9FF.
  const uint32_t reach = bytes_per_block_log2 < 2 ? kSmallBlockReach[bytes_per_block_log2]
                                                  : kTileSize * kTileSize << bytes_per_block_log2;
  return MakeRoomForBankBits(last_tile << (bytes_per_block_log2 + 7)) + reach;
}

uint64_t TiledExtent3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch,
                       uint32_t height, uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0 || back == 0) return 0;
  const uint64_t row_tiles = TilesIn(pitch);
  const uint64_t last_layer = (back - 1) >> 2;
  const uint64_t last_tile_row = (TilesIn(height) * last_layer + ((bottom - 1) >> 5)) * 2;
  const uint64_t last_tile = row_tiles * last_tile_row + ((right - 1) >> 5);
  // The first block of an odd layer already has bank bits: in TiledOffset3D, x = 0, y = 0, z = 4
  // gives bank 1 and so 2 << 6 | 1 << 11 = 0x880.
  const uint64_t odd_layer_bank_bits = last_layer & 1 ? 0x880 : 0;
  const uint64_t origin =
      MakeRoomForBankBits(last_tile << (bytes_per_block_log2 + 8)) | odd_layer_bank_bits;
  // The lower 16 rows of the last 32 lie a whole row of tiles further on.
  const uint64_t reach = bytes_per_block_log2 == 0
                             ? (row_tiles >> 1) * 0x1000 + (row_tiles & 1) * 0x400 + 0xC00
                             : (row_tiles + 1) * 0x800 << bytes_per_block_log2;
  return origin + reach;
}

}  // namespace qor::graphics::texture_util
