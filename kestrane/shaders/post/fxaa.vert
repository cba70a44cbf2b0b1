layout(location = 0) out vec2 texcoord;

void main() {
  FullScreenVertex(gl_Position, texcoord);
}
