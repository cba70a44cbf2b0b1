// One triangle that covers the viewport; `texcoord` runs from (0, 0) at the top left corner.
void FullScreenVertex(out vec4 position, out vec2 texcoord) {
  vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  texcoord = vec2(corner.x, 1.0 - corner.y);
}
