// Keeps the view's colour and depth as they are before translucent draws, where the depth changed
// since the last copy, or everywhere with the force flag.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D scene_color;
layout(set = 0, binding = 2) uniform sampler2D scene_depth;
layout(set = 0, binding = 3, rgba8) uniform image2D out_color;
layout(set = 0, binding = 4, r32f) uniform image2D out_depth;

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(pixel, WorkingSize()))) return;
  vec3 color = vec3(0.0);
  float depth = 0.0;
  for (int i = 0; i < kFullPixels; ++i) {
    ivec2 full = FullPixel(pixel, i);
    color += texelFetch(scene_color, full, 0).rgb;
    depth += texelFetch(scene_depth, full, 0).r;
  }
  if (params3.y != 0.0 || abs(imageLoad(out_depth, pixel).r - depth) > kSameDepth) {
    imageStore(out_color, pixel, vec4(color / float(kFullPixels), 1.0));
    imageStore(out_depth, pixel, vec4(depth));
  }
}
