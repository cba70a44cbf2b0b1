// The console's display controller passes every picture through a gamma ramp that the game can
// program. This keeps that ramp in a texture, and applies it to the front buffer.
//
// For the thread that has the context.
#pragma once

#include <cstdint>
#include <optional>

#include "kestrane/src/device/blitter.h"
#include "qor/graphics/gamma_ramp.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::system {
class IGraphicsSystem;
}

namespace kestrane {

class DisplayGamma {
 public:
  using Ramp = qor::system::GammaRamp;
  using GuestFormat = qor::graphics::xenos::TextureFormat;

  struct Picture {
    gpu::TextureView* view = nullptr;
    GuestFormat format = {};  // Chooses between the table and the piecewise-linear ramp.
    uint32_t swizzle = Blitter::kIdentitySwizzle;
  };

  // After a failure nothing is ever applied.
  bool Initialize(gpu::Device& device, qor::system::IGraphicsSystem* graphics_system);

  // The picture, swizzled and through the ramp, in a texture that is good until the next call. Null
  // when gamma cannot be applied.
  gpu::TextureView* ApplyToTexture(gpu::Context& context, Blitter& blitter, const Picture& picture);
  // The same pixels straight into a target of the picture's size.
  [[nodiscard]] bool ApplyToTarget(gpu::Context& context, Blitter& blitter, const Picture& picture,
                                   gpu::TextureView* target);

 private:
  bool Apply(gpu::Context& context, Blitter& blitter, const Picture& picture,
             gpu::TextureView* target, bool round_to_half);
  void Update(gpu::Context& context);
  Blitter::Options RampOptions(const Picture& picture);

  gpu::Device* device_ = nullptr;
  qor::system::IGraphicsSystem* graphics_system_ = nullptr;  // Null while gamma is off.
  std::optional<Ramp> ramp_;                                 // What the texture holds.
  std::optional<GuestFormat> logged_format_;
  gpu::Ref<gpu::Texture> ramp_texture_;
  gpu::Ref<gpu::Texture> output_;
};

}  // namespace kestrane
