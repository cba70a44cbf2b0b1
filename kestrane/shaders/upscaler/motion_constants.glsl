layout(std140, set = 0, binding = 0) uniform MotionConstants {
  // Carries a clip-space position of this frame to the last frame's.
  mat4 reprojection;
  vec4 size;         // Width, height, 1 / width, 1 / height.
  vec4 jitter;       // This frame's, in pixels, x to the right and y down.
  vec4 depth_range;  // The stored depth at the near plane and at the far plane.
};

layout(set = 0, binding = 1) uniform sampler2D depthTex;

// 0 at the near plane and 1 at the far plane, whichever way the game's depth runs.
float LinearDepth(vec2 pixel) {
  float stored = texture(depthTex, pixel * size.zw).r;
  return (stored - depth_range.x) / (depth_range.y - depth_range.x);
}
