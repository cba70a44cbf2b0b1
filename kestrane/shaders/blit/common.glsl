#version 450
// Stands before each of the blitter's pixel shaders.

// Blitter::Constants is its twin.
layout(set = 0, binding = 1, std140) uniform BlitConstants {
  ivec2 source_origin;
  ivec2 source_size;
  ivec2 target_origin;
  ivec2 target_size;
  int swap_red_blue;
  int sample_count;
  int sample_index;  // Below 0: the mean of all.
  int swizzle;
  float color_factor;
  float guest_float_mode;
  float tile_scale;
  layout(offset = 64) int ramp_is_piecewise;
  int round_to_half;
  layout(offset = 80) int depth_is_float24;
  layout(offset = 96) vec4 fill;
};

layout(location = 0) in vec2 uv;

const float kGuestFloatOff = 0.0;
const float kGuestFloatAlpha2Bits = 1.0;
const float kLargest7e3 = 31.875;
const uint kLargest24Bits = 0xFFFFFFu;

// For copies of one texel to one pixel.
ivec2 SourceTexel() {
  return ivec2(gl_FragCoord.xy) - target_origin + source_origin;
}

// For copies that scale, in source texels.
vec2 ScaledPosition() {
  return vec2(source_origin) + uv * vec2(source_size);
}

// The host keeps a guest 2_10_10_10_FLOAT target in half floats, which can hold more than it could.
vec4 GuestRange(vec4 color) {
  if (guest_float_mode == kGuestFloatOff) return color;
  float alpha = clamp(color.a, 0.0, 1.0);
  if (guest_float_mode == kGuestFloatAlpha2Bits) alpha = floor(alpha * 3.0 + 0.5) / 3.0;
  return vec4(clamp(color.rgb, 0.0, kLargest7e3), alpha);
}

vec4 SwapRedBlue(vec4 color) {
  return swap_red_blue != 0 ? color.bgra : color;
}

vec4 Swizzle(vec4 color) {
  vec4 result;
  for (int i = 0; i < 4; ++i) {
    int selector = (swizzle >> (3 * i)) & 7;
    result[i] = selector < 4 ? color[selector & 3] : float(selector & 1);
  }
  return result;
}

vec4 FinishFiltered(vec4 color) {
  return Swizzle(GuestRange(SwapRedBlue(color))) * color_factor;
}
