// Stencil in red, and the 24 bits of depth, lowest first, in green, blue and alpha.

layout(set = 0, binding = 0) uniform sampler2D source;
layout(set = 0, binding = 2) uniform usampler2D stencil;
layout(location = 0) out vec4 out_color;

// 20e4: a 4-bit exponent with a bias of 15 above a 20-bit mantissa. Rounds to nearest even.
uint ToFloat24(float depth) {
  const uint kJustUnderTwo = 0x3FFFFFF8u;
  const uint kSmallestNormal = 0x38800000u;
  const uint kExponentRebase = 112u << 23;

  if (!(depth > 0.0)) return 0u;
  uint bits = floatBitsToUint(depth);
  if (bits >= kJustUnderTwo) return kLargest24Bits;
  if (bits < kSmallestNormal) {
    bits = (0x800000u | (bits & 0x7FFFFFu)) >> min(113u - (bits >> 23), 24u);
  } else {
    bits -= kExponentRebase;
  }
  return ((bits + 3u + ((bits >> 3) & 1u)) >> 3) & kLargest24Bits;
}

// Adding 0.5 instead would itself round: a float has no halves above 2^23, and 1.0 would wrap to 0.
uint ToUnorm24(float depth) {
  return uint(roundEven(clamp(depth, 0.0, 1.0) * float(kLargest24Bits)));
}

void main() {
  float depth = texelFetch(source, SourceTexel(), 0).r;
  uint depth_bits = depth_is_float24 != 0 ? ToFloat24(depth) : ToUnorm24(depth);
  uint stencil_bits = texelFetch(stencil, SourceTexel(), 0).r & 0xFFu;
  out_color = unpackUnorm4x8((depth_bits << 8) | stencil_bits);
}
