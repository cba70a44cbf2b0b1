layout(location = 0) out vec2 texcoord;
layout(location = 1) out vec4 offset[3];

void main() {
  FullScreenVertex(gl_Position, texcoord);
  vec4 offsets[3];
  SMAAEdgeDetectionVS(texcoord, offsets);
  offset = offsets;
}
