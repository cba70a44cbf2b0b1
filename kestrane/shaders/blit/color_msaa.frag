layout(set = 0, binding = 0) uniform sampler2DMS source;
layout(location = 0) out vec4 out_color;

void main() {
  int first = max(sample_index, 0);
  int count = sample_index < 0 ? sample_count : 1;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < count; ++i) sum += GuestRange(texelFetch(source, SourceTexel(), first + i));
  out_color = SwapRedBlue(sum / float(count)) * color_factor;
}
