AF4 FsrRcasLoadF(ASU2 p) { return LoadClamped(ivec2(p)); }
void FsrRcasInputF(inout AF1 r, inout AF1 g, inout AF1 b) {}

void main() {
  AU4 con;
  FsrRcasCon(con, param.x);
  AF1 r, g, b;
  FsrRcasF(r, g, b, AU2(OutputPixel()), con);
  out_color = vec4(r, g, b, 1.0);
}
