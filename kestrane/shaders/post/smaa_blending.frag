layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(set = 0, binding = 2) uniform sampler2D blendTex;
layout(location = 0) in vec2 texcoord;
layout(location = 1) in vec4 offset;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = SMAANeighborhoodBlendingPS(texcoord, offset, colorTex, blendTex);
}
