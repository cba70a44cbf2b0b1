// The console's display controller passes every picture through a gamma ramp that the game can
// program. This keeps that ramp in a texture, and applies it to the front buffer.
//
// For the thread that has the context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "kestrane/src/device/blitter.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::system {
class IGraphicsSystem;
}

namespace kestrane {

class DisplayGamma {
 public:
  // The graphics system fills this record: its layout is the graphics system's.
  struct Ramp {
    // Entry i is the output for i/255: red in bits 20-29, green in bits 10-19, blue in bits 0-9.
    std::array<uint32_t, 256> table{};
    // For 10-bit pictures. Segment s covers the inputs 8s to 8s + 7 with one word each for red,
    // green and blue: the base in bits 0-15, the delta in bits 16-31.
    std::array<std::array<uint32_t, 3>, 128> pwl{};
    uint64_t version = 0;  // How many times the guest has written a ramp; 0 at its default.
  };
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

static_assert(offsetof(DisplayGamma::Ramp, table) == 0);
static_assert(offsetof(DisplayGamma::Ramp, pwl) == 1024);
static_assert(offsetof(DisplayGamma::Ramp, version) == 2560);
static_assert(sizeof(DisplayGamma::Ramp) == 2568);
static_assert(std::is_trivially_copyable_v<DisplayGamma::Ramp>);

}  // namespace kestrane
