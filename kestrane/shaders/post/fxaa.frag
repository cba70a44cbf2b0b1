// Edge smoothing in one pass: blends along the edge that the four diagonal neighbours show.
layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 out_color;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);
const float kLeastContrast = 0.0833;
const float kRelativeContrast = 0.166;
const float kReduceFactor = 0.25 * 0.125;
const float kLeastReduce = 1.0 / 128.0;
const float kLongestStep = 8.0;

float Luma(vec3 color) {
  return dot(color, kLumaWeights);
}

vec3 At(vec2 uv) {
  return textureLod(colorTex, uv, 0.0).rgb;
}

void main() {
  vec2 texel = rt_metrics.xy;
  vec4 centre = textureLod(colorTex, texcoord, 0.0);
  float nw = Luma(At(texcoord + vec2(-1.0, -1.0) * texel));
  float ne = Luma(At(texcoord + vec2(1.0, -1.0) * texel));
  float sw = Luma(At(texcoord + vec2(-1.0, 1.0) * texel));
  float se = Luma(At(texcoord + vec2(1.0, 1.0) * texel));
  float m = Luma(centre.rgb);

  float luma_min = min(m, min(min(nw, ne), min(sw, se)));
  float luma_max = max(m, max(max(nw, ne), max(sw, se)));
  if (luma_max - luma_min < max(kLeastContrast, luma_max * kRelativeContrast)) {
    out_color = centre;
    return;
  }

  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * kReduceFactor, kLeastReduce);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -kLongestStep, kLongestStep) * texel;

  vec3 a = 0.5 * (At(texcoord + dir * (1.0 / 3.0 - 0.5)) + At(texcoord + dir * (2.0 / 3.0 - 0.5)));
  vec3 b = a * 0.5 + 0.25 * (At(texcoord - dir * 0.5) + At(texcoord + dir * 0.5));
  float luma_b = Luma(b);
  out_color = vec4(luma_b < luma_min || luma_b > luma_max ? a : b, centre.a);
}
