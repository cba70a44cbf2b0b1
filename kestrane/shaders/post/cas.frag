// Contrast-adaptive sharpening. Each texel is sharpened by a cross-shaped kernel whose negative
// lobe shrinks where the neighbourhood has little headroom below 0 or above 1, so that flat areas
// are sharpened most and strong edges do not ring. To scale, the four texels around the output
// pixel are sharpened and blended bilinearly, each weighted by how flat its neighbourhood is.

const float kLeastLobe = 8.0;  // 1 / the negative lobe at sharpness 0 ...
const float kMostLobe = 5.0;   // ... and at sharpness 1.
const float kContrastFloor = 1.0 / 32.0;

vec3 At(ivec2 p) {
  return clamp(LoadClamped(p).rgb, 0.0, 1.0);
}

float Largest(vec3 v) {
  return max(v.r, max(v.g, v.b));
}

float Smallest(vec3 v) {
  return min(v.r, min(v.g, v.b));
}

// The sharpened texel; `weight` is larger where its neighbourhood is flat.
vec3 Sharpened(ivec2 p, out float weight) {
  vec3 a = At(p + ivec2(-1, -1)), b = At(p + ivec2(0, -1)), c = At(p + ivec2(1, -1));
  vec3 d = At(p + ivec2(-1, 0)), e = At(p), f = At(p + ivec2(1, 0));
  vec3 g = At(p + ivec2(-1, 1)), h = At(p + ivec2(0, 1)), i = At(p + ivec2(1, 1));

  // The cross and the whole square, added: softer than either alone.
  vec3 low = min(min(min(d, e), min(f, b)), h);
  vec3 high = max(max(max(d, e), max(f, b)), h);
  low += min(low, min(min(a, c), min(g, i)));
  high += max(high, max(max(a, c), max(g, i)));

  vec3 amplitude = sqrt(clamp(min(low, 2.0 - high) / max(high, vec3(1e-5)), 0.0, 1.0));
  vec3 lobe = amplitude * (-1.0 / mix(kLeastLobe, kMostLobe, param.x));
  weight = 1.0 / (kContrastFloor + Largest(high) - Smallest(low));
  return clamp((lobe * (b + d + f + h) + e) / (1.0 + 4.0 * lobe), 0.0, 1.0);
}

void main() {
  float weight;
  if (size.xy == size.zw) {
    out_color = vec4(Sharpened(OutputPixel(), weight), 1.0);
    return;
  }
  vec2 position = (vec2(OutputPixel()) + 0.5) * size.xy / size.zw - 0.5;
  ivec2 base = ivec2(floor(position));
  vec2 t = position - vec2(base);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      float bilinear = (x == 0 ? 1.0 - t.x : t.x) * (y == 0 ? 1.0 - t.y : t.y);
      vec3 color = Sharpened(base + ivec2(x, y), weight);
      sum += color * bilinear * weight;
      total += bilinear * weight;
    }
  }
  out_color = vec4(sum / max(total, 1e-6), 1.0);
}
