// Turns one level and slice of a guest texture into rows of host texels: undoes the tiling and the
// byte order, then converts. It is compiled once for each load kind, with KIND_<name> defined.
//
// A thread reads two elements of guest memory, which are neighbouring blocks of one row, and writes
// their texels in units of 16 bytes. Host rows are padded to whole threads.
#version 450
#extension GL_EXT_control_flow_attributes : require
#extension GL_GOOGLE_include_directive : require

layout(local_size_x = 4, local_size_y = 32) in;

// Blocks that follow each other in a row stay together in a tile for just one element.
#ifdef KIND_8bpb
#define Element uvec2
const uint kElementWords = 2;
#else
#define Element uvec4
const uint kElementWords = 4;
#endif
const uint kElementsPerThread = 2;
const uint kGuestWordsPerThread = kElementsPerThread * kElementWords;

layout(set = 0, binding = 0, std430) writeonly buffer XeTextureLoadDest {
  uvec4 dest[];
};

layout(set = 1, binding = 0, std430) readonly buffer XeTextureLoadSource {
  Element source[];
};

// LoadConstants in load_plan.h.
layout(push_constant) uniform XeTextureLoadConstants {
  uint flags;
  uint guest_offset;
  uint guest_pitch;
  uint guest_z_stride;
  uvec3 size_blocks;
  uint host_offset;
  uint host_pitch;
  uint height_texels;
};

const uint kFlagTiled = 1;
const uint kFlag3D = 2;
const uint kEndian8In16 = 1;
const uint kEndian8In32 = 2;
const uint kEndian16In32 = 3;

// The thread's blocks, in host byte order.
uint guest[kGuestWordsPerThread];

#include "conversions.glsl"
#include "tiling.glsl"

const uint kBlockBytes = 1u << kBlockBytesLog2;
const uint kBlocksPerElement = kElementWords * 4 / kBlockBytes;
const uint kBlocksPerThread = kElementsPerThread * kBlocksPerElement;
const uint kHostUnitsPerThread = kBlocksPerThread * kHostBytesPerBlockRow / 16;

uint GuestAddress(uvec3 block) {
  if ((flags & kFlagTiled) == 0) {
    return (block.z * guest_z_stride + block.y) * guest_pitch + block.x * kBlockBytes;
  }
  if ((flags & kFlag3D) == 0) return TiledOffset2D(block.xy, guest_pitch, kBlockBytesLog2);
  return TiledOffset3D(block, guest_pitch, guest_z_stride, kBlockBytesLog2);
}

// No swap reaches beyond a block.
Element ToHostOrder(Element words) {
  uint endian = bitfieldExtract(flags, 2, 2);
  bool wide = kBlockBytes >= 4;
  if ((kBlockBytes >= 2 && endian == kEndian8In16) || (wide && endian == kEndian8In32)) {
    words = (words & 0x00FF00FFu) << 8 | (words >> 8 & 0x00FF00FFu);
  }
  if (wide && (endian == kEndian8In32 || endian == kEndian16In32)) {
    words = words << 16 | words >> 16;
  }
  return words;
}

void ReadBlocks(uvec3 first_block) {
  uint last_element = uint(source.length()) - 1;
  [[unroll]] for (uint i = 0; i < kElementsPerThread; ++i) {
    uint address = guest_offset + GuestAddress(first_block + uvec3(i * kBlocksPerElement, 0, 0));
    // The last thread of the last row may reach past the texture, for texels that nobody copies.
    Element words = ToHostOrder(source[min(address / (kElementWords * 4), last_element)]);
    [[unroll]] for (uint w = 0; w < kElementWords; ++w) guest[i * kElementWords + w] = words[w];
  }
}

void main() {
  uvec3 block = gl_GlobalInvocationID * uvec3(kBlocksPerThread, 1, 1);
  if (any(greaterThanEqual(block.xy, size_blocks.xy))) return;
  ReadBlocks(block);

  uint slice_rows = kHostRowsPerBlock == 1 ? size_blocks.y : height_texels;
  uint first_row = block.y * kHostRowsPerBlock;
  uint row_count = min(kHostRowsPerBlock, slice_rows - first_row);
  for (uint row = 0; row < row_count; ++row) {
    uint row_offset = host_offset + (block.z * slice_rows + first_row + row) * host_pitch;
    uint first_unit = (row_offset + block.x * kHostBytesPerBlockRow) / 16;
    [[unroll]] for (uint unit = 0; unit < kHostUnitsPerThread; ++unit) {
      uvec4 words;
      [[unroll]] for (uint w = 0; w < 4; ++w) words[w] = HostWord(unit * 4 + w, row);
      dest[first_unit + unit] = words;
    }
  }
}
