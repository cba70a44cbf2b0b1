// The console's display gamma. Row 0 of the ramp is the table: 256 entries of 10-bit red, green and
// blue, red on top. Rows 1 to 3 are each channel's 128 linear segments: a base in the low 16 bits, and
// the rise over the segment's 8 steps in the high ones.

layout(set = 0, binding = 0) uniform sampler2D source;
layout(set = 0, binding = 2) uniform usampler2D ramp;
layout(location = 0) out vec4 out_color;

const float kLargestSegmentValue = 65472.0;

float ThroughTable(float value, int channel) {
  uint entry = texelFetch(ramp, ivec2(value * 255.0 + 0.5, 0), 0).r;
  return float(bitfieldExtract(entry, 20 - 10 * channel, 10)) / 1023.0;
}

float ThroughSegments(float value, int channel) {
  int level = int(value * 1023.0 + 0.5);
  uint entry = texelFetch(ramp, ivec2(level / 8, 1 + channel), 0).r;
  float result = float(entry & 0xFFFFu) + float(level & 7) * float(entry >> 16) / 8.0;
  return clamp(result / kLargestSegmentValue, 0.0, 1.0);
}

void main() {
  vec3 color = clamp(Swizzle(texelFetch(source, SourceTexel(), 0)).rgb, 0.0, 1.0);
  for (int channel = 0; channel < 3; ++channel) {
    float value = ramp_is_piecewise != 0 ? ThroughSegments(color[channel], channel)
                                         : ThroughTable(color[channel], channel);
    color[channel] = round_to_half != 0 ? unpackHalf2x16(packHalf2x16(vec2(value))).x : value;
  }
  out_color = vec4(color, 1.0);
}
