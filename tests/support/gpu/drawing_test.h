// GpuTest with short ways to make textures and one-line shaders, and to read pixels back.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "tests/support/gpu/gpu_test.h"

namespace test {

class DrawingTest : public GpuTest {
 protected:
  template <typename T>
  using Ref = kestrane::gpu::Ref<T>;

  // Colour or depth, as the format says, and cleared to zeros. It can be sampled too.
  Ref<kestrane::gpu::Texture> MakeTarget(kestrane::gpu::Format format, size_t width, size_t height);

  template <typename Texel>
  Ref<kestrane::gpu::Texture> MakeTexture(kestrane::gpu::Format format, size_t width,
                                          const std::vector<Texel>& texels) {
    const kestrane::gpu::TextureData data = {texels.data()};
    return render_device().CreateTexture({.format = format,
                                          .width = static_cast<uint32_t>(width),
                                          .height = static_cast<uint32_t>(texels.size() / width)},
                                         {&data, 1});
  }

  template <typename Texel>
  std::vector<Texel> Read(kestrane::gpu::Texture& texture,
                          const kestrane::gpu::TextureRegion& region = {}) {
    const std::vector<uint8_t> bytes = context().ReadTexture(texture, region);
    std::vector<Texel> texels(bytes.size() / sizeof(Texel));
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
  }

  // `body` is the inside of main.
  Ref<kestrane::gpu::Shader> MakeShader(kestrane::gpu::ShaderStage stage, std::string_view body,
                                        std::string_view declarations = "");

  // Three vertices cover the viewport at depth 0.5, with a pixel shader whose `body` sets `color`.
  kestrane::gpu::GraphicsPipelineDesc FullScreen(std::string_view body,
                                                 const kestrane::gpu::TargetFormats& targets,
                                                 std::string_view declarations = "");

  // Makes the pipeline and an empty set for it, and sets both on the context.
  Ref<kestrane::gpu::BindingSet> Use(const kestrane::gpu::GraphicsPipelineDesc& desc);
};

}  // namespace test
