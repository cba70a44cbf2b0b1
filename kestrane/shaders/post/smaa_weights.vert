layout(location = 0) out vec2 texcoord;
layout(location = 1) out vec2 pixcoord;
layout(location = 2) out vec4 offset[3];

void main() {
  FullScreenVertex(gl_Position, texcoord);
  vec4 offsets[3];
  SMAABlendingWeightCalculationVS(texcoord, pixcoord, offsets);
  offset = offsets;
}
