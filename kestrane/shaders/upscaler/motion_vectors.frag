// The camera's motion at each pixel, in pixels towards the last frame.
layout(location = 0) out vec2 motion;

void main() {
  vec2 uv = (gl_FragCoord.xy - jitter.xy) * size.zw;
  vec4 last = reprojection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, LinearDepth(gl_FragCoord.xy), 1.0);
  vec2 last_uv = vec2(last.x / last.w * 0.5 + 0.5, 0.5 - last.y / last.w * 0.5);
  motion = (last_uv - uv) * size.xy;
}
