// The occlusion term: on SLICE_COUNT slices around each pixel, the horizons on both sides are
// searched in STEPS_PER_SLICE steps through the depth levels, and the visible arc between them is
// integrated against the cosine of the normal, which is taken from the neighbours' depths.
layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 1) uniform sampler2D src_view_depth;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D out_term;

const float kSampleDistributionPower = XE_GTAO_SAMPLE_DISTRIBUTION_POWER;
const float kGoldenRatioStep = 0.6180339887498948;
const int kNoiseSize = 64;
const uint kNoisePerFrame = 288;

float FastAcos(float value) {
  float x = abs(value);
  float result = (-0.156583 * x + XE_GTAO_PI_HALF) * sqrt(1.0 - x);
  return value >= 0.0 ? result : XE_GTAO_PI - result;
}

vec3 ViewPosition(vec2 screen, float depth) {
  return vec3((ndc_to_view.xy * screen + ndc_to_view.zw) * depth, depth);
}

float DepthAt(ivec2 pixel) {
  return texelFetch(src_view_depth, clamp(pixel, ivec2(0), WorkingSize() - 1), 0).r;
}

vec4 Edges(float centre, float left, float right, float top, float bottom) {
  vec4 edges = vec4(left, right, top, bottom) - centre;
  float slope_lr = (edges.y - edges.x) * 0.5;
  float slope_tb = (edges.w - edges.z) * 0.5;
  vec4 slope_adjusted = edges + vec4(slope_lr, -slope_lr, slope_tb, -slope_tb);
  edges = min(abs(edges), abs(slope_adjusted));
  return clamp(1.25 - edges / (centre * 0.011), 0.0, 1.0);
}

vec3 Normal(vec4 edges, vec3 centre, vec3 left, vec3 right, vec3 top, vec3 bottom) {
  vec4 accepted = clamp(vec4(edges.x * edges.z, edges.z * edges.y, edges.y * edges.w,
                             edges.w * edges.x) + 0.01, 0.0, 1.0);
  left = normalize(left - centre);
  right = normalize(right - centre);
  top = normalize(top - centre);
  bottom = normalize(bottom - centre);
  vec3 normal = accepted.x * cross(left, top) + accepted.y * cross(top, right) +
                accepted.z * cross(right, bottom) + accepted.w * cross(bottom, left);
  return normalize(normal);
}

uint HilbertIndex(uint x, uint y) {
  uint index = 0u;
  for (uint level = uint(kNoiseSize) / 2u; level > 0u; level /= 2u) {
    uint region_x = (x & level) > 0u ? 1u : 0u;
    uint region_y = (y & level) > 0u ? 1u : 0u;
    index += level * level * ((3u * region_x) ^ region_y);
    if (region_y == 0u) {
      if (region_x == 1u) {
        x = uint(kNoiseSize) - 1u - x;
        y = uint(kNoiseSize) - 1u - y;
      }
      uint swapped = x;
      x = y;
      y = swapped;
    }
  }
  return index;
}

vec2 Noise(ivec2 pixel) {
  uint index = HilbertIndex(uint(pixel.x) % uint(kNoiseSize), uint(pixel.y) % uint(kNoiseSize));
  index += kNoisePerFrame * (uint(params2.x) % uint(kNoiseSize));
  return fract(0.5 + float(index) * vec2(0.75487766624669276, 0.56984029099805327));
}

void main() {
  ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(pixel, WorkingSize()))) return;
  vec2 texel = viewport.zw;
  vec2 screen = (vec2(pixel) + 0.5) * texel;

  float z = DepthAt(pixel);
  float left_z = DepthAt(pixel + ivec2(-1, 0)), right_z = DepthAt(pixel + ivec2(1, 0));
  float top_z = DepthAt(pixel + ivec2(0, -1)), bottom_z = DepthAt(pixel + ivec2(0, 1));
  vec4 edges = Edges(z, left_z, right_z, top_z, bottom_z);

  vec3 centre = ViewPosition(screen, z);
  vec3 normal = Normal(edges, centre, ViewPosition(screen + vec2(-1.0, 0.0) * texel, left_z),
                       ViewPosition(screen + vec2(1.0, 0.0) * texel, right_z),
                       ViewPosition(screen + vec2(0.0, -1.0) * texel, top_z),
                       ViewPosition(screen + vec2(0.0, 1.0) * texel, bottom_z));

  z *= 0.99999;
  centre = ViewPosition(screen, z);
  vec3 view = normalize(-centre);

  float effect_radius = params0.x * XE_GTAO_RADIUS_MULTIPLIER;
  float falloff_range = XE_GTAO_FALLOFF_RANGE * effect_radius;
  float falloff_from = effect_radius * (1.0 - XE_GTAO_FALLOFF_RANGE);
  float falloff_mul = -1.0 / falloff_range;
  float falloff_add = falloff_from / falloff_range + 1.0;

  vec2 pixel_size_at_z = z * ndc_to_view.xy * texel;
  float screen_radius = effect_radius / pixel_size_at_z.x;
  float visibility = clamp((10.0 - screen_radius) / 100.0, 0.0, 1.0) * 0.5;
  float least_step = 1.3 / screen_radius;
  vec2 noise = Noise(pixel);

  for (int slice = 0; slice < SLICE_COUNT; ++slice) {
    float phi = (float(slice) + noise.x) / float(SLICE_COUNT) * XE_GTAO_PI;
    float cos_phi = cos(phi), sin_phi = sin(phi);
    vec2 omega = vec2(cos_phi, -sin_phi) * screen_radius;
    vec3 direction = vec3(cos_phi, sin_phi, 0.0);
    vec3 ortho_direction = direction - dot(direction, view) * view;
    vec3 axis = normalize(cross(ortho_direction, view));
    vec3 projected_normal = normal - axis * dot(normal, axis);
    float sign_normal = sign(dot(ortho_direction, projected_normal));
    float projected_length = length(projected_normal);
    float cos_normal = clamp(dot(projected_normal, view) / projected_length, 0.0, 1.0);
    float n = sign_normal * FastAcos(cos_normal);
    float low_horizon0 = cos(n + XE_GTAO_PI_HALF);
    float low_horizon1 = cos(n - XE_GTAO_PI_HALF);
    float horizon0 = low_horizon0, horizon1 = low_horizon1;

    for (int step = 0; step < STEPS_PER_SLICE; ++step) {
      float step_noise = fract(noise.y + float(slice + step * STEPS_PER_SLICE) * kGoldenRatioStep);
      float s = (float(step) + step_noise) / float(STEPS_PER_SLICE);
      s = pow(s, kSampleDistributionPower) + least_step;
      vec2 offset = s * omega;
      float mip = clamp(log2(length(offset)) - params1.x, 0.0, 5.0);
      offset = round(offset) * texel;

      vec2 screen0 = screen + offset, screen1 = screen - offset;
      vec3 delta0 = ViewPosition(screen0, textureLod(src_view_depth, screen0, mip).r) - centre;
      vec3 delta1 = ViewPosition(screen1, textureLod(src_view_depth, screen1, mip).r) - centre;
      float distance0 = length(delta0), distance1 = length(delta1);
      float weight0 = clamp(distance0 * falloff_mul + falloff_add, 0.0, 1.0);
      float weight1 = clamp(distance1 * falloff_mul + falloff_add, 0.0, 1.0);
      float cos0 = mix(low_horizon0, dot(delta0 / max(distance0, 1e-20), view), weight0);
      float cos1 = mix(low_horizon1, dot(delta1 / max(distance1, 1e-20), view), weight1);
      horizon0 = max(horizon0, cos0);
      horizon1 = max(horizon1, cos1);
    }

    projected_length = mix(projected_length, 1.0, 0.05);
    float h0 = -FastAcos(horizon1);
    float h1 = FastAcos(horizon0);
    h0 = n + clamp(h0 - n, -XE_GTAO_PI_HALF, XE_GTAO_PI_HALF);
    h1 = n + clamp(h1 - n, -XE_GTAO_PI_HALF, XE_GTAO_PI_HALF);
    float arc0 = (cos_normal + 2.0 * h0 * sin(n) - cos(2.0 * h0 - n)) / 4.0;
    float arc1 = (cos_normal + 2.0 * h1 * sin(n) - cos(2.0 * h1 - n)) / 4.0;
    visibility += projected_length * (arc0 + arc1);
  }

  visibility = max(0.03, pow(max(visibility / float(SLICE_COUNT), 0.0), params0.z));
  imageStore(out_term, pixel,
             vec4(clamp(visibility / XE_GTAO_OCCLUSION_TERM_SCALE, 0.0, 1.0), PackEdges(edges),
                  0.0, 0.0));
}
