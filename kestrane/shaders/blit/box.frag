// The mean of the source texels under the pixel. A bilinear tap takes in two texels on each axis.

layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

// Keeps a footprint of exactly 2, 4, ... from gaining a tap by rounding.
const float kFootprintSlack = 0.001;

void main() {
  vec2 footprint = max(vec2(source_size) / vec2(target_size), 1.0);
  ivec2 taps = max(ivec2(ceil(footprint * 0.5 - kFootprintSlack)), 1);
  vec2 spacing = footprint / vec2(taps);
  vec2 first = ScaledPosition() - (footprint - spacing) * 0.5;
  vec2 texel_size = 1.0 / vec2(textureSize(source, 0));

  vec4 sum = vec4(0.0);
  for (int y = 0; y < taps.y; ++y) {
    for (int x = 0; x < taps.x; ++x) {
      sum += textureLod(source, (first + vec2(x, y) * spacing) * texel_size, 0.0);
    }
  }
  out_color = FinishFiltered(sum / float(taps.x * taps.y));
}
