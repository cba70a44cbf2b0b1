#version 450
// One triangle that covers the viewport, from the vertex index alone. `uv` runs from (0, 0) at the
// viewport's top left corner to (1, 1) at its bottom right.

layout(location = 0) out vec2 uv;

void main() {
  vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  uv = vec2(corner.x, 1.0 - corner.y);
}
