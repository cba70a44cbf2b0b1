// Common values for Device::Set. Any other structure of registers.h does too.
#pragma once

#include "standin/title/d3d/types.h"

namespace sample::d3d {

// Gives ready register values for depth testing, blending and culling, all built at compile time.
// A field that is not named stays zero, so this first value turns off the depth test, depth writes
// and the stencil.
inline constexpr reg::DepthControl kNoDepthTest{};
inline constexpr reg::DepthControl kDepthTest{
    .depth_enable = 1, .depth_write = 1, .depth_function = xenos::CompareFunction::kLessEqual};
// Pixels are still hidden by nearer ones but leave the stored depth as it was.
inline constexpr reg::DepthControl kDepthTestWithoutWrite{
    .depth_enable = 1, .depth_function = xenos::CompareFunction::kLessEqual};

// Colour and alpha get the same two factors, and both operations keep their zero value.
constexpr reg::BlendControl Blend(xenos::BlendFactor source, xenos::BlendFactor destination) {
  return reg::BlendControl{
      .color_src = source, .color_dst = destination, .alpha_src = source, .alpha_dst = destination};
}
inline constexpr auto kOpaque = Blend(xenos::BlendFactor::kOne, xenos::BlendFactor::kZero);
inline constexpr auto kAdditiveBlend = Blend(xenos::BlendFactor::kOne, xenos::BlendFactor::kOne);
// The factors add up to one: a source alpha of 0.25 weighs the source by 0.25 and the destination
// by 0.75.
inline constexpr auto kAlphaBlend =
    Blend(xenos::BlendFactor::kSrcAlpha, xenos::BlendFactor::kOneMinusSrcAlpha);

// Front faces are clockwise on the screen.
inline constexpr reg::RasterMode kNoCulling{.front_is_clockwise = 1,
                                            .vertex_window_offset_enable = 1};
// With clockwise fronts, this drops triangles that run counterclockwise on the screen.
inline constexpr reg::RasterMode kCullBackFaces{
    .cull_back = 1, .front_is_clockwise = 1, .vertex_window_offset_enable = 1};

}  // namespace sample::d3d
