// Addressing in tiled textures. A 2D texture is stored in tiles of 32 x 32 blocks, a 3D texture in
// tiles of 32 x 16 x 4; within a tile the GPU interleaves the address bits to spread neighbours
// over its memory banks. Coordinates, pitches and heights are in blocks, results in bytes.

#pragma once

#include <cstdint>

namespace qor::graphics::texture_util {

// Pitches and heights are padded to a multiple of this many blocks.
inline constexpr uint32_t kTileSize = 32;
inline constexpr uint32_t kTileDepth = 4;

int32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2);
int32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                      uint32_t bytes_per_block_log2);

// How far the tiles that hold the blocks from the origin up to (not including) these edges reach.
uint64_t TiledExtent2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                       uint32_t bytes_per_block_log2);
uint64_t TiledExtent3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch,
                       uint32_t height, uint32_t bytes_per_block_log2);

}  // namespace qor::graphics::texture_util
