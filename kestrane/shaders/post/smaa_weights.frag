layout(set = 0, binding = 1) uniform sampler2D edgesTex;
layout(set = 0, binding = 2) uniform sampler2D areaTex;
layout(set = 0, binding = 3) uniform sampler2D searchTex;
layout(location = 0) in vec2 texcoord;
layout(location = 1) in vec2 pixcoord;
layout(location = 2) in vec4 offset[3];
layout(location = 0) out vec4 out_color;

void main() {
  out_color = SMAABlendingWeightCalculationPS(texcoord, pixcoord, offset, edgesTex, areaTex,
                                              searchTex, vec4(0.0));
}
