// The depth for the vendor libraries: 0 at the near plane and 1 at the far plane.
layout(location = 0) out float depth;

void main() { depth = LinearDepth(gl_FragCoord.xy); }
