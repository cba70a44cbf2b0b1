layout(location = 0) out vec2 texcoord;
layout(location = 1) out vec4 offset;

void main() {
  FullScreenVertex(gl_Position, texcoord);
  SMAANeighborhoodBlendingVS(texcoord, offset);
}
