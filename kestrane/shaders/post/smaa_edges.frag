layout(set = 0, binding = 1) uniform sampler2D colorTex;
layout(location = 0) in vec2 texcoord;
layout(location = 1) in vec4 offset[3];
layout(location = 0) out vec4 out_color;

void main() {
  out_color = vec4(SMAALumaEdgeDetectionPS(texcoord, offset, colorTex), 0.0, 0.0);
}
