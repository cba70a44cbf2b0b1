#version 450

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;

layout(set = 0, binding = 1) uniform sampler2D overlay_texture;

layout(location = 0) out vec4 out_color;

void main() {
  out_color = v_color * texture(overlay_texture, v_uv);
}
