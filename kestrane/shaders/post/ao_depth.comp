// The depth prefilter: five levels of view-space depth, each level down a weighted mean of four.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_depth;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D out_depth0;
layout(set = 0, binding = 3, r32f) uniform writeonly image2D out_depth1;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D out_depth2;
layout(set = 0, binding = 5, r32f) uniform writeonly image2D out_depth3;
layout(set = 0, binding = 6, r32f) uniform writeonly image2D out_depth4;

shared float scratch[8][8];

float FullViewDepth(ivec2 pixel) {
  return ViewDepth(texelFetch(src_depth, min(pixel, FullSize() - 1), 0).r);
}

// Half resolution keeps the nearest of the four.
float WorkingDepth(ivec2 working) {
  float depth = kLargestFloat;
  for (int i = 0; i < kFullPixels; ++i) depth = min(depth, FullViewDepth(FullPixel(working, i)));
  return depth;
}

// Depths far behind the nearest of the four count less: they belong to another surface.
float DepthMipFilter(float d0, float d1, float d2, float d3) {
  float deepest = max(max(d0, d1), max(d2, d3));
  const float kDepthRangeScale = 0.75;
  float effect_radius = kDepthRangeScale * params0.x * XE_GTAO_RADIUS_MULTIPLIER;
  float falloff_range = XE_GTAO_FALLOFF_RANGE * effect_radius;
  float falloff_from = effect_radius * (1.0 - XE_GTAO_FALLOFF_RANGE);
  float falloff_mul = -1.0 / falloff_range;
  float falloff_add = falloff_from / falloff_range + 1.0;
  vec4 weights = clamp((deepest - vec4(d0, d1, d2, d3)) * falloff_mul + falloff_add, 0.0, 1.0);
  return dot(weights, vec4(d0, d1, d2, d3)) / max(dot(weights, vec4(1.0)), 1e-6);
}

bool Inside(ivec2 pixel, int level) {
  return all(lessThan(pixel, max(WorkingSize() >> level, ivec2(1))));
}

void main() {
  ivec2 local = ivec2(gl_LocalInvocationID.xy);
  ivec2 thread = ivec2(gl_GlobalInvocationID.xy);
  ivec2 base = thread * 2;
  float d0 = WorkingDepth(base);
  float d1 = WorkingDepth(base + ivec2(1, 0));
  float d2 = WorkingDepth(base + ivec2(0, 1));
  float d3 = WorkingDepth(base + ivec2(1, 1));
  if (Inside(base, 0)) imageStore(out_depth0, base, vec4(d0));
  if (Inside(base + ivec2(1, 0), 0)) imageStore(out_depth0, base + ivec2(1, 0), vec4(d1));
  if (Inside(base + ivec2(0, 1), 0)) imageStore(out_depth0, base + ivec2(0, 1), vec4(d2));
  if (Inside(base + ivec2(1, 1), 0)) imageStore(out_depth0, base + ivec2(1, 1), vec4(d3));

  float level1 = DepthMipFilter(d0, d1, d2, d3);
  if (Inside(thread, 1)) imageStore(out_depth1, thread, vec4(level1));
  scratch[local.x][local.y] = level1;
  barrier();

  if ((local.x & 1) == 0 && (local.y & 1) == 0) {
    float level2 = DepthMipFilter(scratch[local.x][local.y], scratch[local.x + 1][local.y],
                                  scratch[local.x][local.y + 1], scratch[local.x + 1][local.y + 1]);
    if (Inside(thread / 2, 2)) imageStore(out_depth2, thread / 2, vec4(level2));
    scratch[local.x][local.y] = level2;
  }
  barrier();

  if ((local.x & 3) == 0 && (local.y & 3) == 0) {
    float level3 = DepthMipFilter(scratch[local.x][local.y], scratch[local.x + 2][local.y],
                                  scratch[local.x][local.y + 2], scratch[local.x + 2][local.y + 2]);
    if (Inside(thread / 4, 3)) imageStore(out_depth3, thread / 4, vec4(level3));
    scratch[local.x][local.y] = level3;
  }
  barrier();

  if ((local.x & 7) == 0 && (local.y & 7) == 0) {
    float level4 = DepthMipFilter(scratch[local.x][local.y], scratch[local.x + 4][local.y],
                                  scratch[local.x][local.y + 4], scratch[local.x + 4][local.y + 4]);
    if (Inside(thread / 8, 4)) imageStore(out_depth4, thread / 8, vec4(level4));
  }
}
