layout(set = 0, binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 out_color;

void main() {
  vec2 position = ScaledPosition() / vec2(textureSize(source, 0));
  out_color = FinishFiltered(textureLod(source, position, 0.0));
}
