layout(set = 0, binding = 0) uniform sampler2DMS source;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = texelFetch(source, SourceTexel(), max(sample_index, 0)).rrrr;
}
