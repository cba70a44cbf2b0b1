/*
 * Builds the pieces of a small draw: a cleared target, shaders compiled from GLSL text, a pipeline
 * that fills the viewport, and a binding set. FullScreen calls MakeShader for both stages, and its
 * description goes to Use, which leaves the context ready for the test to fill the set and draw.
 */
#include "tests/support/gpu/drawing_test.h"

#include <fmt/core.h>

#include "kestrane/src/gpu/format.h"
#include "kestrane/src/spirv/glsl.h"

namespace test {

namespace gpu = kestrane::gpu;

gpu::Ref<gpu::Texture> DrawingTest::MakeTarget(gpu::Format format, size_t width, size_t height) {
  const bool is_depth = gpu::Describe(format).has_depth;
  gpu::Ref<gpu::Texture> target = render_device().CreateTexture(
      {.format = format,
       .width = static_cast<uint32_t>(width),
       .height = static_cast<uint32_t>(height),
       .usage = gpu::Usage::kSampled |
                (is_depth ? gpu::Usage::kDepthTarget : gpu::Usage::kColorTarget)});
  // Depth is cleared to 0, not the common 1, so a full-screen draw at 0.5 passes a "greater" test
  // but fails a "less" one.
  if (is_depth) {
    context().ClearDepthStencil(target->TargetView(), 0, 0);
  } else {
    context().ClearColor(target->TargetView(), {});
  }
  return target;
}

gpu::Ref<gpu::Shader> DrawingTest::MakeShader(gpu::ShaderStage stage, std::string_view body,
                                              std::string_view declarations) {
  // The declarations stand before main, at global scope, where inputs, outputs and bindings have
  // to be.
  const std::string source =
      fmt::format("#version 450\n{}\nvoid main() {{ {} }}\n", declarations, body);
  return kestrane::CreateGlslShader(render_device(), stage, source, "test shader");
}

gpu::GraphicsPipelineDesc DrawingTest::FullScreen(std::string_view body,
                                                  const gpu::TargetFormats& targets,
                                                  std::string_view declarations) {
  // Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3). The long edge runs through the
  // corner (1, 1), so one triangle covers the whole viewport without a seam and needs no vertex
  // buffer. The pixel shader already has `color` at location 0, so further outputs need other
  // locations.
  return {
      .name = "test pipeline",
      .vertex_shader = MakeShader(
          gpu::ShaderStage::kVertex,
          "gl_Position = vec4(gl_VertexIndex == 1 ? 3 : -1, gl_VertexIndex == 2 ? 3 : -1, .5, 1);"),
      .pixel_shader =
          MakeShader(gpu::ShaderStage::kPixel, body,
                     fmt::format("layout(location = 0) out vec4 color; {}", declarations)),
      .targets = targets};
}

gpu::Ref<gpu::BindingSet> DrawingTest::Use(const gpu::GraphicsPipelineDesc& desc) {
  const gpu::Ref<gpu::Pipeline> pipeline = render_device().CreateGraphicsPipeline(desc);
  // Made from this pipeline's layout, so its slots match what the shaders declare.
  gpu::Ref<gpu::BindingSet> set = pipeline->layout().CreateSet();
  context().SetPipeline(pipeline.get());
  context().SetBindings(set.get());
  return set;
}

}  // namespace test
