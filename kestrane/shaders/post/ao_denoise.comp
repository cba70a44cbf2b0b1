// An edge-aware blur of the occlusion term: each pixel's neighbours count as far as the edges
// between them allow. The last pass (FINAL_APPLY) turns the result into the multiplier: strength,
// the light of translucent draws spared, a fade on bright pixels, nothing at the far plane.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_edges;
layout(set = 0, binding = 2) uniform sampler2D src_ao;
#if FINAL_APPLY
layout(set = 0, binding = 3) uniform sampler2D scene_color;
layout(set = 0, binding = 4) uniform sampler2D view_depth;
layout(set = 0, binding = 5) uniform sampler2D surface_color;
layout(set = 0, binding = 6) uniform sampler2D surface_depth;
layout(set = 0, binding = 7) uniform sampler2D scene_depth;
#endif
layout(set = 0, binding = 8, rgba8) uniform writeonly image2D out_ao;

const float kDiagonalWeight = 0.85 * 0.5;
const float kLeakThreshold = 2.5;
const float kLeakStrength = 0.5;

ivec2 Clamped(ivec2 pixel) {
  return clamp(pixel, ivec2(0), WorkingSize() - 1);
}

float Ao(ivec2 pixel) {
  return texelFetch(src_ao, Clamped(pixel), 0).x;
}

vec4 EdgesAt(ivec2 pixel) {
  return UnpackEdges(texelFetch(src_edges, Clamped(pixel), 0).y);
}

float Blurred(ivec2 pixel, float blur_amount) {
  vec4 centre = EdgesAt(pixel);
  vec4 left = EdgesAt(pixel + ivec2(-1, 0)), right = EdgesAt(pixel + ivec2(1, 0));
  vec4 top = EdgesAt(pixel + ivec2(0, -1)), bottom = EdgesAt(pixel + ivec2(0, 1));
  // Both sides of an edge must agree.
  centre *= vec4(left.y, right.x, top.w, bottom.z);
  float leak = clamp(4.0 - kLeakThreshold - dot(centre, vec4(1.0)), 0.0, 1.0) /
               (4.0 - kLeakThreshold) * kLeakStrength;
  centre = clamp(centre + leak, 0.0, 1.0);

  float top_left = kDiagonalWeight * (centre.x * left.z + centre.z * top.x);
  float top_right = kDiagonalWeight * (centre.z * top.y + centre.y * right.z);
  float bottom_left = kDiagonalWeight * (centre.w * bottom.x + centre.x * left.w);
  float bottom_right = kDiagonalWeight * (centre.y * right.w + centre.w * bottom.y);

  float sum = Ao(pixel) * blur_amount + Ao(pixel + ivec2(-1, 0)) * centre.x +
              Ao(pixel + ivec2(1, 0)) * centre.y + Ao(pixel + ivec2(0, -1)) * centre.z +
              Ao(pixel + ivec2(0, 1)) * centre.w + Ao(pixel + ivec2(-1, -1)) * top_left +
              Ao(pixel + ivec2(1, -1)) * top_right + Ao(pixel + ivec2(-1, 1)) * bottom_left +
              Ao(pixel + ivec2(1, 1)) * bottom_right;
  float weight = blur_amount + dot(centre, vec4(1.0)) + top_left + top_right + bottom_left +
                 bottom_right;
  return sum / weight;
}

#if FINAL_APPLY
float Multiplier(ivec2 pixel, float value) {
  float strength = params1.y;
  float m = strength > 0.0 ? pow(clamp(value * XE_GTAO_OCCLUSION_TERM_SCALE, 0.0, 1.0), strength)
                           : 1.0;
  vec3 color = vec3(0.0);
  float depth = 0.0;
  for (int i = 0; i < kFullPixels; ++i) {
    ivec2 full = FullPixel(pixel, i);
    color += texelFetch(scene_color, full, 0).rgb;
    depth += texelFetch(scene_depth, full, 0).r;
  }
  float luma = Luma(color / float(kFullPixels));
  if (params3.x != 0.0 && abs(depth - texelFetch(surface_depth, pixel, 0).r) <= kSameDepth) {
    float surface = Luma(texelFetch(surface_color, pixel, 0).rgb);
    float share = luma <= 1.0 / 255.0 ? 1.0 : clamp(surface / luma, 0.0, 1.0);
    m = 1.0 - share * (1.0 - m);
  }
  float bright = params1.z;
  if (bright < 1.0) m = mix(m, 1.0, smoothstep(bright, 1.0, luma));
  if (texelFetch(view_depth, pixel, 0).r >= params1.w) m = 1.0;
  return m;
}
#endif

void main() {
  ivec2 first = ivec2(gl_GlobalInvocationID.x * 2u, gl_GlobalInvocationID.y);
#if FINAL_APPLY
  float blur_amount = params0.w;
#else
  float blur_amount = params0.w / 5.0;
#endif
  for (int i = 0; i < 2; ++i) {
    ivec2 pixel = first + ivec2(i, 0);
    if (any(greaterThanEqual(pixel, WorkingSize()))) continue;
    float value = Blurred(pixel, blur_amount);
#if FINAL_APPLY
    value = Multiplier(pixel, value);
#endif
    imageStore(out_ao, pixel, vec4(value, 0.0, 0.0, 0.0));
  }
}
