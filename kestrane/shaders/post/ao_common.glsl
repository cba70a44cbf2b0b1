// Stands before each pass of the ambient occlusion; AmbientOcclusion::Constants is its twin.
layout(set = 0, binding = 0, std140) uniform GtaoConstants {
  vec4 viewport;      // Working width, height, and their reciprocals.
  vec4 depth_unpack;  // Multiplier, offset, depth range minimum, 1 / its extent.
  vec4 ndc_to_view;   // Screen position (0..1) at depth z to view space: (xy * s + zw) * z.
  vec4 params0;       // Radius, 0, the final value's power, denoise blur.
  vec4 params1;       // Depth mip sampling offset, strength / 2.2, bright, far * 0.999.
  ivec4 params2;      // Noise index, full width, full height.
  vec4 params3;       // Spare flag, force flag.
};

const float kLargestFloat = 3.402823466e+38;
const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);
const float kSameDepth = 1e-6;

ivec2 FullSize() {
  return params2.yz;
}

ivec2 WorkingSize() {
  return ivec2(viewport.xy);
}

// The view-space depth of a stored depth.
float ViewDepth(float stored) {
  float d = (stored - depth_unpack.z) * depth_unpack.w;
  return clamp(depth_unpack.x / (depth_unpack.y - d), 0.0, kLargestFloat);
}

float Luma(vec3 color) {
  return dot(color, kLumaWeights);
}

// The full-size pixels under a working one: one, or four at half resolution.
ivec2 FullPixel(ivec2 working, int index) {
#if HALF_RES
  return min(working * 2 + ivec2(index & 1, index >> 1), FullSize() - 1);
#else
  return min(working, FullSize() - 1);
#endif
}

#if HALF_RES
const int kFullPixels = 4;
#else
const int kFullPixels = 1;
#endif

// Four edge weights, each two bits, in one byte.
float PackEdges(vec4 edges) {
  edges = round(clamp(edges, 0.0, 1.0) * 2.9);
  return dot(edges, vec4(64.0, 16.0, 4.0, 1.0)) / 255.0;
}

vec4 UnpackEdges(float packed) {
  uint value = uint(packed * 255.5);
  return vec4((value >> 6) & 3u, (value >> 4) & 3u, (value >> 2) & 3u, value & 3u) / 3.0;
}
