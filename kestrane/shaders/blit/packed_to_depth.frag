// Reads a colour target as the depth that the same EDRAM would hold.

layout(set = 0, binding = 0) uniform sampler2D source;

const float kTileWidth = 80.0;

float FromFloat24(uint bits) {
  if (bits == 0u) return 0.0;
  int exponent = int(bits >> 20);
  uint mantissa = bits & 0xFFFFFu;
  if (exponent == 0) {
    int shift = 20 - findMSB(mantissa);
    exponent = 1 - shift;
    mantissa = (mantissa << shift) & 0xFFFFFu;
  }
  return uintBitsToFloat((uint(exponent + 112) << 23) | (mantissa << 3));
}

// Depth has the two halves of each EDRAM tile the other way round than colour.
float SwapTileHalves(float x) {
  float guest_x = x / tile_scale;
  float tile = floor(guest_x / kTileWidth) * kTileWidth;
  return (tile + mod(guest_x - tile + kTileWidth * 0.5, kTileWidth)) * tile_scale;
}

void main() {
  vec2 position = ScaledPosition();
  position.x = SwapTileHalves(position.x);
  uint bits = packUnorm4x8(texelFetch(source, ivec2(position), 0)) >> 8;
  gl_FragDepth = depth_is_float24 != 0 ? FromFloat24(bits) : float(bits) / float(kLargest24Bits);
}
