#pragma once

// The title's shaders, as text for the microcode assembler. The build assembles them into the
// title's code (Assembled), as the game has its own compiled; the sample disc carries the default
// scene's too, in the game's own shader archive.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace sample::shader_sources {

// The stage. Its vertex shaders are the position with one of the two sets of outputs, or the
// position alone for the shadow map.
inline constexpr char kPositionSource[] = R"(
  vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=9
  vfetch_mini r2.xyz0, DataFormat=FMT_32_32_32_FLOAT, Offset=3
  vfetch_mini r3.xy01, DataFormat=FMT_32_32_FLOAT, Offset=6
  vfetch_mini r4, DataFormat=FMT_8_8_8_8, Offset=8
  dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3
)";
inline constexpr char kUnlitOutputsSource[] = "mov o0, r3; mov o1, r4";
inline constexpr char kUnlitPixelSource[] = "tfetch2D r0, r0.xy, tf0; mul oC0, r0, r1";

inline constexpr char kLitOutputsSource[] = R"(
  dp4 r5.x, r1, c4; dp4 r5.y, r1, c5; dp4 r5.z, r1, c6; dp4 r5.w, r1, c7
  mov o0, r3                                                    // texture coordinates
  dp3 o1.x, r2, c4; dp3 o1.y, r2, c5; dp3 o1.z, r2, c6          // normal
  mul o2, r4, c12                                               // colour and glow
  dp4 o3.x, r5, c8; dp4 o3.y, r5, c9; dp4 o3.z, r5, c10         // place in the shadow map
  mov o4, r5                                                    // place in the world
)";

inline constexpr char kLitPixelSource[] = R"(
  tfetch2D r0, r0.xy, tf0
  tfetch2D r5.x___, r3.xy, tf1, OffsetX=-0.5, OffsetY=-0.5
  tfetch2D r5._x__, r3.xy, tf1, OffsetX=0.5, OffsetY=-0.5
  tfetch2D r5.__x_, r3.xy, tf1, OffsetX=-0.5, OffsetY=0.5
  tfetch2D r5.___x, r3.xy, tf1, OffsetX=0.5, OffsetY=0.5
  sge r5, r5, r3.z; dp4 r5.x, r5, c3.x                          // the share that is not in shadow

  dp3 r6.x, r1, r1; rsq r6.x, r6.x; mul r1.xyz, r1, r6.x
  dp3_sat r6.x, r1, c0; mul r6.x, r6.x, r5.x
  mad r7.xyz, r6.x, c1, c2                                      // key light and ambient light

  add r8.xyz, c4, -r4; dp3 r8.w, r8, r8; rsq r6.x, r8.w         // first lamp
  dp3 r6.y, r8, r1; mul_sat r6.x, r6.x, r6.y
  mad_sat r6.y, -r8.w, c4.w, c3.y; mul r6.y, r6.y, r6.y; mul r6.x, r6.x, r6.y
  mad r7.xyz, r6.x, c5, r7

  add r8.xyz, c6, -r4; dp3 r8.w, r8, r8; rsq r6.x, r8.w         // second lamp
  dp3 r6.y, r8, r1; mul_sat r6.x, r6.x, r6.y
  mad_sat r6.y, -r8.w, c6.w, c3.y; mul r6.y, r6.y, r6.y; mul r6.x, r6.x, r6.y
  mad r7.xyz, r6.x, c7, r7

  add r8.xyz, c3.y, -r7; mad r7.xyz, r8, r2.w, r7               // what glows needs no light
  mul r0.xyz, r0, r2; mul oC0.xyz1, r0, r7
)";

// The 2D layer.
// c0 is the origin, c1 the scale and the offset from screen to clip space.
inline constexpr char k2dVertexSource[] = R"(
  vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, Stride=5
  vfetch_mini r2.xy01, DataFormat=FMT_32_32_FLOAT, Offset=2
  vfetch_mini r3, DataFormat=FMT_8_8_8_8, Offset=4
  add r1.xy, r1, c0
  mad oPos.xy01, r1, c1, c1.zw
  mov o0, r3
  mov o1, r2
)";
inline constexpr char k2dPixelSource[] = R"(
  tfetch2D r1, r1.xy, tf0
  mul oC0, r0, r1
)";

struct ShaderSource {
  bool pixel = false;
  std::array<std::string_view, 2> parts;  // Joined.
};

// The scenes that check one thing each: a flat triangle, and a view with no outputs but its
// position.
inline constexpr char kTriangleVertexSource[] = R"(
  vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, Stride=2
  mov oPos, r1
)";
inline constexpr char kViewVertexSource[] = R"(
  vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
  dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3
)";
inline constexpr char kFlatPixelSource[] = "mov oC0, c0";

inline constexpr ShaderSource kDefaultScene[] = {
    {false, {kPositionSource, ""}},
    {false, {kPositionSource, kLitOutputsSource}},
    {false, {kPositionSource, kUnlitOutputsSource}},
    {true, {kLitPixelSource, ""}},
    {true, {kUnlitPixelSource, ""}},
    {false, {k2dVertexSource, ""}},
    {true, {k2dPixelSource, ""}},
};

inline constexpr ShaderSource kCheckScenes[] = {
    {false, {kTriangleVertexSource, ""}},
    {false, {kViewVertexSource, ""}},
    {true, {kFlatPixelSource, ""}},
};

// The microcode of each shader of kDefaultScene, then of kCheckScenes, in guest byte order. The
// build writes it.
extern const std::span<const uint32_t> kAssembledShaders[];

// The microcode of a shader of those two lists, given by its parts. Throws for another.
std::span<const uint32_t> Assembled(std::string_view first, std::string_view second = "");

}  // namespace sample::shader_sources
