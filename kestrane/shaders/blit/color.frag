layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = SwapRedBlue(GuestRange(texelFetch(source, SourceTexel(), 0))) * color_factor;
}
