layout(set = 0, binding = 0) uniform sampler2D source;

void main() {
  gl_FragDepth = texelFetch(source, ivec2(ScaledPosition()), 0).r;
}
