AF4 FsrEasuRF(AF2 p) { return textureGather(source, p, 0); }
AF4 FsrEasuGF(AF2 p) { return textureGather(source, p, 1); }
AF4 FsrEasuBF(AF2 p) { return textureGather(source, p, 2); }

void main() {
  AU4 con0, con1, con2, con3;
  vec2 texture_size = vec2(textureSize(source, 0));
  FsrEasuCon(con0, con1, con2, con3, size.x, size.y, texture_size.x, texture_size.y, size.z,
             size.w);
  AF3 color;
  FsrEasuF(color, AU2(OutputPixel()), con0, con1, con2, con3);
  out_color = vec4(color, 1.0);
}
