// Multiplies the view by the occlusion: blending makes the target's colour times the output.
layout(set = 0, binding = 1) uniform sampler2D ao_result;
#if HALF_RES
layout(set = 0, binding = 2) uniform sampler2D work_depth;
layout(set = 0, binding = 3) uniform sampler2D scene_depth;
#endif
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

#if HALF_RES
// Enlarged by depth: of the four working pixels around, those at this pixel's depth count.
float Multiplier() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  float z = ViewDepth(texelFetch(scene_depth, pixel, 0).r);
  if (z >= params1.w) return 1.0;
  vec2 position = (vec2(pixel) + 0.5) * 0.5 - 0.5;
  ivec2 base = ivec2(floor(position));
  vec2 t = position - vec2(base);
  ivec2 last = WorkingSize() - 1;
  float sum = 0.0, total = 0.0;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      ivec2 working = clamp(base + ivec2(x, y), ivec2(0), last);
      float bilinear = (x == 0 ? 1.0 - t.x : t.x) * (y == 0 ? 1.0 - t.y : t.y);
      float depth = texelFetch(work_depth, working, 0).r;
      float weight = (bilinear + 0.01) * exp(-40.0 * abs(depth - z) / max(z, 1e-6));
      sum += weight * texelFetch(ao_result, working, 0).x;
      total += weight;
    }
  }
  if (total > 0.02) return sum / total;
  float nearest = kLargestFloat, result = 1.0;
  for (int y = -1; y <= 2; ++y) {
    for (int x = -1; x <= 2; ++x) {
      ivec2 working = clamp(base + ivec2(x, y), ivec2(0), last);
      float difference = abs(texelFetch(work_depth, working, 0).r - z);
      if (difference < nearest) {
        nearest = difference;
        result = texelFetch(ao_result, working, 0).x;
      }
    }
  }
  return result;
}
#else
float Multiplier() {
  return textureLod(ao_result, uv, 0.0).x;
}
#endif

void main() {
  float m = Multiplier();
  out_color = vec4(m, m, m, 1.0);
}
