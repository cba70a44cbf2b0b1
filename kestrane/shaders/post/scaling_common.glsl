// Stands before each pixel pass of Scaling; Scaling's Constants are its twin.
layout(set = 0, binding = 0, std140) uniform ScalingConstants {
  ivec4 origin;  // xy: the output rectangle's first pixel in its target.
  vec4 size;     // xy: the input image, at the top left of its texture; zw: the output rectangle.
  vec4 param;    // x: the pass's sharpness.
};
layout(set = 0, binding = 1) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

ivec2 OutputPixel() {
  return ivec2(gl_FragCoord.xy) - origin.xy;
}

vec4 LoadClamped(ivec2 p) {
  return texelFetch(source, clamp(p, ivec2(0), ivec2(size.xy) - 1), 0);
}
