// The byte offset of a block in a tiled texture, as in texture_tiling.cpp. Pitches and heights are
// in blocks, and multiples of 32.

uint TiledOffset2D(uvec2 p, uint pitch, uint bytes_log2) {
  uint micro = ((p.x & 7) + ((p.y & 0xE) << 2)) << bytes_log2;
  uint macro = ((pitch >> 5) * (p.y >> 5) + (p.x >> 5)) << (bytes_log2 + 7);
  uint offset = macro + ((micro & ~0xFu) << 1) + (micro & 0xF) + ((p.y & 1) << 4);
  uint bank = ((p.x >> 3) + (p.y >> 2 & 2)) & 3;
  return ((offset & ~0x1FFu) << 3) + ((p.y & 0x10) << 7) + ((offset & 0x1C0) << 2) + (bank << 6) +
         (offset & 0x3F);
}

uint TiledOffset3D(uvec3 p, uint pitch, uint height, uint bytes_log2) {
  uint tile_shift = bytes_log2 + 6;
  uint micro = ((p.x & 7) + ((p.y & 6) << 2)) << bytes_log2;
  uint tile_row = (height >> 4) * (p.z >> 2) + (p.y >> 4);
  uint macro = ((pitch >> 5) * tile_row + (p.x >> 5)) << tile_shift & 0x0FFFFFFF;
  uint offset = (macro << 2) + ((p.z & 3) << tile_shift) + ((micro & ~0xFu) << 1) + (micro & 0xF) +
                ((p.y & 1) << 4);
  uint parity = ((p.y >> 3) + (p.z >> 2)) & 1;
  uint bank = ((p.x >> 3) + parity * 2) & 3;
  return ((offset & ~0x1FFu) << 3) + (parity << 11) + ((offset & 0x1C0) << 2) + (bank << 6) +
         (offset & 0x3F);
}
