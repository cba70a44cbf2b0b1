// Copies, converts, scales and fills rectangles of targets, each with one draw of one triangle.
//
// Call it where the context may be used (RecordQueue::context). It leaves its own target, viewport,
// scissor, pipeline and bindings set.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

class Blitter {
 public:
  // Sources are plain 2D views. Unless said otherwise, a texel goes to one pixel of a colour
  // target.
  enum class Kind : uint8_t {
    kColor = 0,
    kColorMsaa = 1,           // One sample, or the mean of all.
    kDepth = 2,               // Depth into all four channels.
    kDepthMsaa = 3,           // The same from one sample.
    kScaled = 4,              // Bilinear.
    kGamma = 5,               // Through Options::ramp.
    kDepthScaled = 6,         // Nearest.
    kDepthToDepth = 7,        // Nearest, into a depth target.
    kDepthStencilPacked = 8,  // With Options::stencil, into the guest's 32-bit layout as RGBA8.
    kPackedToDepth = 9,       // That layout, as EDRAM holds it, into a depth target.
    kFillColor = 10,
    kFillDepthStencil = 11,
    kBox = 12,  // Down-scaling that misses no texel.
  };
  static constexpr size_t kKindCount = 13;

  // Three bits for each output component from bit 0: 0 to 3 pick a component, 4 is 0.0, 5 is 1.0.
  static constexpr uint32_t kIdentitySwizzle = 0x688;

  enum class RampKind : uint8_t { kTable = 0, kPiecewiseLinear = 1 };

  struct Options {
    uint32_t samples = 1;
    int32_t sample = -1;  // Below 0: the mean.
    bool swap_red_blue = false;
    float color_factor = 1;
    bool guest_2_10_10_10_float = false;  // Clamp to that format's range.
    bool alpha_2_bits = false;            // And round alpha as it does.
    uint32_t swizzle = kIdentitySwizzle;  // For kScaled, kBox and kGamma.
    gpu::TextureView* ramp = nullptr;     // 256 x 4 of R32 unsigned.
    RampKind ramp_kind = RampKind::kTable;
    bool round_to_half = false;
    gpu::TextureView* stencil = nullptr;
    bool float24_depth = false;
    float tile_scale = 1;  // Source pixels for each guest pixel, for kPackedToDepth.
  };

  [[nodiscard]] bool Initialize(gpu::Device& device);

  // All three draw nothing when a view that they need is null or the target's rectangle is empty.
  // Blit returns whether it drew.
  bool Blit(gpu::Context& context, gpu::TextureView* source, Kind kind,
            const gpu::Rect& source_rect, gpu::TextureView* target, const gpu::Rect& target_rect,
            const Options& options);
  void FillColor(gpu::Context& context, gpu::TextureView* target, const gpu::Rect& rect,
                 const gpu::Color& color);
  void FillDepthStencil(gpu::Context& context, gpu::TextureView* target, const gpu::Rect& rect,
                        bool depth, float depth_value, bool stencil, uint8_t stencil_value);

 private:
  struct Constants;
  struct Pass {
    gpu::Ref<gpu::Pipeline> pipeline;
    gpu::Ref<gpu::BindingSet> bindings;
  };

  // Null when the pipeline cannot be made, which is tried and logged once.
  Pass* GetPipeline(Kind kind, gpu::Format format, uint8_t variant);
  Pass MakePass(Kind kind, gpu::Format format, uint8_t variant) const;
  void Draw(gpu::Context& context, const Pass& pass, Kind kind, gpu::TextureView* target,
            const gpu::Rect& rect, const Constants& constants);

  gpu::Device* device_ = nullptr;
  gpu::Ref<gpu::Shader> vertex_shader_;
  std::array<gpu::Ref<gpu::Shader>, kKindCount> pixel_shaders_;
  std::map<std::tuple<Kind, gpu::Format, uint8_t>, Pass> pipelines_;
  gpu::Ref<gpu::Buffer> constants_;
};

}  // namespace kestrane
