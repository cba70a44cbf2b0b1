// The load kinds. Each gives the shape of its blocks, which load_kind.cpp must agree with, and
// HostWord: the `word`-th 32 bits of one host row of the thread's blocks, made from `guest`.

#define BLOCK(guest_bytes_log2, host_bytes_per_row, host_rows) \
  const uint kBlockBytesLog2 = guest_bytes_log2;               \
  const uint kHostBytesPerBlockRow = host_bytes_per_row;       \
  const uint kHostRowsPerBlock = host_rows;

#define COPIED_BLOCK(bytes_log2)       \
  BLOCK(bytes_log2, 1 << bytes_log2, 1) \
  uint HostWord(uint word, uint row) {  \
    return guest[word];                 \
  }

uint Bits(uint value, uint first, uint count) {
  return value >> first & (1u << count) - 1;
}

// A field widened to `width` bits by repeating its top bits.
uint Widen(uint value, uint first, uint count, uint width) {
  uint field = Bits(value, first, count);
  return field << (width - count) | field >> (2 * count - width);
}

uint PackBytes(uvec4 bytes) {
  return bytes.x | bytes.y << 8 | bytes.z << 16 | bytes.w << 24;
}

uvec4 UnpackBytes(uint word) {
  return uvec4(word) >> uvec4(0, 8, 16, 24) & 0xFF;
}

// Of the low 16 bits, lowest field first.
uvec3 Unpack565(uint texel) {
  return uvec3(Widen(texel, 0, 5, 8), Widen(texel, 5, 6, 8), Widen(texel, 11, 5, 8));
}

uvec4 Unpack4444(uint texel) {
  return (uvec4(texel) >> uvec4(0, 4, 8, 12) & 0xF) * 17;
}

uint GuestHalf(uint index) {
  return Bits(guest[index / 2], index % 2 * 16, 16);
}

// One half of a 16-bit RGBA texel, from three fields with these widths.
uint ToRgba16(uint word, uvec3 widths) {
  uint texel = guest[word / 2];
  if (word % 2 == 1) return Widen(texel, widths.r + widths.g, widths.b, 16) | 0xFFFF0000u;
  return Widen(texel, 0, widths.r, 16) | Widen(texel, widths.r, widths.g, 16) << 16;
}

// Compressed formats are made of 8-byte parts. `texel` counts the 16 of a block row by row.

uvec2 Part(uint index) {
  return uvec2(guest[index * 2], guest[index * 2 + 1]);
}

// The 2-bit indices select the first end point, the second, then the two between them.
uvec3 Interpolate4(uvec3 first, uvec3 second, uint index) {
  uint weight = Bits(0x9C, index * 2, 2);  // 0, 3, 1, 2
  return (first * (3 - weight) + second * weight) / 3;
}

uvec4 ColorTexel(uvec2 part, uint texel, bool has_three_color_mode) {
  uint index = Bits(part.y, texel * 2, 2);
  uvec3 first = Unpack565(part.x).bgr;
  uvec3 second = Unpack565(part.x >> 16).bgr;
  if (has_three_color_mode && (part.x & 0xFFFF) <= part.x >> 16 && index >= 2) {
    return index == 2 ? uvec4((first + second) / 2, 255) : uvec4(0);
  }
  return uvec4(Interpolate4(first, second, index), 255);
}

uvec4 ExplicitAlphaRow(uvec2 part, uint row) {
  return Unpack4444((row < 2 ? part.x : part.y) >> row % 2 * 16);
}

uint InterpolatedAlpha(uvec2 part, uint texel) {
  // After the two end points come 3-bit indices, 24 bits for each half of the block.
  uint indices = texel < 8 ? part.x >> 16 | part.y << 16 : part.y >> 8;
  uint index = Bits(indices, texel % 8 * 3, 3);
  uint first = Bits(part.x, 0, 8);
  uint second = Bits(part.x, 8, 8);
  if (index < 2) return index == 0 ? first : second;
  if (first > second) return (first * (8 - index) + second * (index - 1)) / 7;
  if (index >= 6) return index == 6 ? 0 : 255;
  return (first * (6 - index) + second * (index - 1)) / 5;
}

uvec4 InterpolatedAlphaRow(uvec2 part, uint row) {
  uvec4 alphas;
  [[unroll]] for (uint x = 0; x < 4; ++x) alphas[x] = InterpolatedAlpha(part, row * 4 + x);
  return alphas;
}

#if defined(KIND_8bpb)
COPIED_BLOCK(0)
#elif defined(KIND_16bpb)
COPIED_BLOCK(1)
#elif defined(KIND_32bpb)
COPIED_BLOCK(2)
#elif defined(KIND_64bpb)
COPIED_BLOCK(3)
#elif defined(KIND_128bpb)
COPIED_BLOCK(4)

#elif defined(KIND_r5g5b5a1_b5g5r5a1)
BLOCK(1, 2, 1)
uint HostWord(uint word, uint row) {
  uint pair = guest[word];
  return (pair & 0x83E083E0u) | (pair & 0x001F001Fu) << 10 | (pair >> 10 & 0x001F001Fu);
}

#elif defined(KIND_r5g6b5_rgba8)
BLOCK(1, 4, 1)
uint HostWord(uint word, uint row) {
  return PackBytes(Unpack565(GuestHalf(word)).rgbb);
}

#elif defined(KIND_r5g5b6_b5g6r5_swizzle_rbga)
BLOCK(1, 2, 1)
uint HostWord(uint word, uint row) {
  uint pair = guest[word];
  return (pair & 0x001F001Fu) << 11 | (pair >> 5 & 0x07FF07FFu);
}

#elif defined(KIND_r4g4b4a4_rgba8)
BLOCK(1, 4, 1)
uint HostWord(uint word, uint row) {
  return PackBytes(Unpack4444(GuestHalf(word)));
}

#elif defined(KIND_gbgr8_rgb8)
BLOCK(2, 8, 1)
uint HostWord(uint word, uint row) {
  uvec4 bytes = UnpackBytes(guest[word / 2]);
  return PackBytes(word % 2 == 0 ? bytes.wxyy : bytes.wzyy);
}

#elif defined(KIND_bgrg8_rgb8)
BLOCK(2, 8, 1)
uint HostWord(uint word, uint row) {
  uvec4 bytes = UnpackBytes(guest[word / 2]);
  return PackBytes(word % 2 == 0 ? bytes.zyxx : bytes.zwxx);
}

#elif defined(KIND_r10g11b11_rgba16)
BLOCK(2, 8, 1)
uint HostWord(uint word, uint row) {
  return ToRgba16(word, uvec3(10, 11, 11));
}

#elif defined(KIND_r11g11b10_rgba16)
BLOCK(2, 8, 1)
uint HostWord(uint word, uint row) {
  return ToRgba16(word, uvec3(11, 11, 10));
}

#elif defined(KIND_dxt1_rgba8)
BLOCK(3, 16, 4)
uint HostWord(uint word, uint row) {
  return PackBytes(ColorTexel(Part(word / 4), row * 4 + word % 4, true));
}

#elif defined(KIND_dxt3_rgba8)
BLOCK(4, 16, 4)
uint HostWord(uint word, uint row) {
  uint block = word / 4;
  uvec3 color = ColorTexel(Part(block * 2 + 1), row * 4 + word % 4, false).rgb;
  return PackBytes(uvec4(color, ExplicitAlphaRow(Part(block * 2), row)[word % 4]));
}

#elif defined(KIND_dxt5_rgba8)
BLOCK(4, 16, 4)
uint HostWord(uint word, uint row) {
  uint block = word / 4;
  uint texel = row * 4 + word % 4;
  uvec3 color = ColorTexel(Part(block * 2 + 1), texel, false).rgb;
  return PackBytes(uvec4(color, InterpolatedAlpha(Part(block * 2), texel)));
}

#elif defined(KIND_dxn_rg8)
BLOCK(4, 8, 4)
uint HostWord(uint word, uint row) {
  uint block = word / 2;
  uvec4 red = InterpolatedAlphaRow(Part(block * 2), row);
  uvec4 green = InterpolatedAlphaRow(Part(block * 2 + 1), row);
  return PackBytes(word % 2 == 0 ? uvec4(red.xy, green.xy).xzyw : uvec4(red.zw, green.zw).xzyw);
}

#elif defined(KIND_dxt3a)
BLOCK(3, 4, 4)
uint HostWord(uint word, uint row) {
  return PackBytes(ExplicitAlphaRow(Part(word), row));
}

#elif defined(KIND_dxt5a_r8)
BLOCK(3, 4, 4)
uint HostWord(uint word, uint row) {
  return PackBytes(InterpolatedAlphaRow(Part(word), row));
}

#elif defined(KIND_ctx1)
BLOCK(3, 8, 4)
uvec2 Ctx1Texel(uvec2 part, uint texel) {
  uvec4 ends = UnpackBytes(part.x);
  return Interpolate4(ends.yxx, ends.wzz, Bits(part.y, texel * 2, 2)).rg;
}
uint HostWord(uint word, uint row) {
  uvec2 part = Part(word / 2);
  uint texel = row * 4 + word % 2 * 2;
  return PackBytes(uvec4(Ctx1Texel(part, texel), Ctx1Texel(part, texel + 1)));
}

#elif defined(KIND_depth_unorm)
BLOCK(2, 4, 1)
uint HostWord(uint word, uint row) {
  uint depth = guest[word] >> 8;
  // Exact in a float, and the largest value becomes 1.
  return floatBitsToUint(float(depth + (depth >> 23)) * (1.0 / 16777216.0));
}

#elif defined(KIND_depth_float)
BLOCK(2, 4, 1)
uint HostWord(uint word, uint row) {
  uint depth = guest[word] >> 8;  // A 4-bit exponent over a 20-bit mantissa.
  const uint kExponentBias = 112;
  if (depth >> 20 != 0) return (depth << 3) + (kExponentBias << 23);
  const float kDenormalUnit = 1.0 / 17179869184.0;  // 2^-34
  return floatBitsToUint(float(depth) * kDenormalUnit);
}

#else
#error Unknown load kind
#endif
