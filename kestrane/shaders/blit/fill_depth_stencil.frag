// The stencil comes from the pipeline's stencil state.

void main() {
  gl_FragDepth = fill.x;
}
