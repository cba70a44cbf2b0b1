// Edge-directed scaling with an unsharp mask (NIS_SCALER 1), or the unsharp mask alone at equal
// sizes (NIS_SCALER 0). Each group covers a block of NIS_BLOCK_WIDTH x NIS_BLOCK_HEIGHT output
// pixels.
//
// The scaler filters each output pixel from the 6x6 texels around it with a six-tap kernel of 64
// phases (coef_scaler). Across an edge it keeps that sharp kernel; along it, it takes the
// bilinear one, so that edges come out steep and not jagged. The detail that the unsharp mask adds
// is the sharp result minus a blurred one (coef_usm), limited, and weaker on strong edges, where it
// would ring.
layout(local_size_x = NIS_THREAD_GROUP_SIZE) in;

// Scaling::NisConstants is its twin.
layout(set = 0, binding = 0, std140) uniform const_buffer {
  vec4 scale;       // xy: input pixels per output pixel.
  vec4 sizes;       // xy: the input viewport; zw: the output viewport.
  vec4 sharpening;  // x: strength, y: largest change, z: edge strength at which it halves.
};
layout(set = 0, binding = 1) uniform sampler samplerLinearClamp;
layout(set = 0, binding = 2) uniform texture2D in_texture;
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2D out_texture;
#if NIS_SCALER
layout(set = 0, binding = 4) uniform texture2D coef_scaler;
layout(set = 0, binding = 5) uniform texture2D coef_usm;
#endif

const int kPhases = 64;
const vec3 kLumaWeights = vec3(0.2126, 0.7152, 0.0722);

vec3 Load(ivec2 p) {
  ivec2 last = ivec2(sizes.xy) - 1;
  return texelFetch(sampler2D(in_texture, samplerLinearClamp), clamp(p, ivec2(0), last), 0).rgb;
}

float Luma(vec3 color) {
  return dot(color, kLumaWeights);
}

// Adds detail, less of it where the edge is strong, and never more than the limit.
vec3 Sharpen(vec3 value, vec3 detail, float edge) {
  float strength = sharpening.x / (1.0 + edge / max(sharpening.z, 1e-4));
  return value + clamp(detail * strength, -sharpening.y, sharpening.y);
}

#if NIS_SCALER

void Taps(texture2D table, int phase, out float taps[6]) {
  vec4 first = texelFetch(sampler2D(table, samplerLinearClamp), ivec2(0, phase), 0);
  vec4 second = texelFetch(sampler2D(table, samplerLinearClamp), ivec2(1, phase), 0);
  taps = float[6](first.x, first.y, first.z, first.w, second.x, second.y);
}

vec3 Filter(ivec2 out_pixel) {
  vec2 position = (vec2(out_pixel) + 0.5) * scale.xy - 0.5;
  ivec2 base = ivec2(floor(position));
  vec2 t = position - vec2(base);
  ivec2 phase = min(ivec2(t * float(kPhases)), ivec2(kPhases - 1));

  float sharp_x[6], sharp_y[6], blur_x[6], blur_y[6];
  Taps(coef_scaler, phase.x, sharp_x);
  Taps(coef_scaler, phase.y, sharp_y);
  Taps(coef_usm, phase.x, blur_x);
  Taps(coef_usm, phase.y, blur_y);

  vec3 sharp = vec3(0.0), blurred = vec3(0.0), along_x = vec3(0.0), along_y = vec3(0.0);
  vec3 low = vec3(1e30), high = vec3(-1e30);
  float lumas[4][4];
  for (int j = 0; j < 6; ++j) {
    vec3 row_sharp = vec3(0.0), row_blur = vec3(0.0);
    for (int i = 0; i < 6; ++i) {
      vec3 texel = Load(base + ivec2(i - 2, j - 2));
      row_sharp += texel * sharp_x[i];
      row_blur += texel * blur_x[i];
      if (i >= 1 && i <= 4 && j >= 1 && j <= 4) lumas[j - 1][i - 1] = Luma(texel);
      if ((i == 2 || i == 3) && (j == 2 || j == 3)) {
        low = min(low, texel);
        high = max(high, texel);
      }
      if (j == 2 || j == 3) along_y += texel * sharp_x[i] * (j == 2 ? 1.0 - t.y : t.y);
    }
    sharp += row_sharp * sharp_y[j];
    blurred += row_blur * blur_y[j];
    along_x += mix(Load(base + ivec2(0, j - 2)), Load(base + ivec2(1, j - 2)), t.x) * sharp_y[j];
  }

  // Gradients over the 2x2 texels around the position, from their 4x4 neighbourhood.
  float across_x = 0.0, across_y = 0.0, diagonal = 0.0, antidiagonal = 0.0;
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 2; ++i) {
      across_x += abs(lumas[j][i + 1] - lumas[j][i - 1]);
      across_y += abs(lumas[j + 1][i] - lumas[j - 1][i]);
      diagonal += abs(lumas[j + 1][i + 1] - lumas[j - 1][i - 1]);
      antidiagonal += abs(lumas[j + 1][i - 1] - lumas[j - 1][i + 1]);
    }
  }
  // An edge that runs along y changes across x: filter it sharply in x and smoothly in y.
  float total = across_x + across_y + 1e-5;
  float vertical_edge = clamp((across_x - across_y) / total, 0.0, 1.0);
  float horizontal_edge = clamp((across_y - across_x) / total, 0.0, 1.0);
  float plain = 1.0 - vertical_edge - horizontal_edge;
  vec3 value = sharp * plain + along_y * vertical_edge + along_x * horizontal_edge;

  float edge = max(max(across_x, across_y), max(diagonal, antidiagonal)) * 0.25;
  value = Sharpen(value, sharp - blurred, edge);
  return clamp(value, low, high);
}

#else

vec3 Filter(ivec2 p) {
  vec3 centre = Load(p);
  vec3 cross = Load(p + ivec2(-1, 0)) + Load(p + ivec2(1, 0)) + Load(p + ivec2(0, -1)) +
               Load(p + ivec2(0, 1));
  vec3 corners = Load(p + ivec2(-1, -1)) + Load(p + ivec2(1, -1)) + Load(p + ivec2(-1, 1)) +
                 Load(p + ivec2(1, 1));
  vec3 blurred = (centre * 4.0 + cross * 2.0 + corners) / 16.0;
  float edge = abs(Luma(cross) - Luma(corners)) * 0.25 + abs(Luma(centre) * 4.0 - Luma(cross)) * 0.25;
  return max(Sharpen(centre, centre - blurred, edge), vec3(0.0));
}

#endif

void main() {
  ivec2 block = ivec2(gl_WorkGroupID.xy) * ivec2(NIS_BLOCK_WIDTH, NIS_BLOCK_HEIGHT);
  for (uint index = gl_LocalInvocationIndex; index < NIS_BLOCK_WIDTH * NIS_BLOCK_HEIGHT;
       index += NIS_THREAD_GROUP_SIZE) {
    ivec2 pixel = block + ivec2(index % NIS_BLOCK_WIDTH, index / NIS_BLOCK_WIDTH);
    if (any(greaterThanEqual(pixel, ivec2(sizes.zw)))) continue;
    imageStore(out_texture, pixel, vec4(Filter(pixel), 1.0));
  }
}
