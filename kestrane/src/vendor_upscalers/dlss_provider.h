// What the upscaler asks of NVIDIA DLSS: the variants a provider offers, the input size of each
// quality, and a super resolution made for one set of sizes and formats that evaluates a frame.
//
// CreateDlssProvider gives the product's provider, which offers no variant: no DLSS library is
// shipped, so the upscaler falls back as it does on a GPU without DLSS. Tests give one of their
// own. Everything runs on the thread that starts the renderer (set-up) or the renderer thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestrane/src/gpu/device.h"

namespace kestrane::dlss {

using VariantId = std::array<uint8_t, 16>;

enum class VariantType : uint8_t { kSpatial = 0, kTemporal = 1 };

// A variant's capabilities.
inline constexpr uint32_t kNativeResolution = 0x1;  // DLAA.

struct Variant {
  std::string name;  // Up to 128 characters.
  VariantId id{};
  VariantType type = VariantType::kSpatial;
  uint32_t capabilities = 0;
};

// How a quality trades picture for speed: 0 is DLAA, 1 to 4 quality to ultra performance.
using OptimizationType = uint8_t;

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const Size&) const = default;
};

// SuperResolutionDesc::flags.
inline constexpr uint32_t kAutomaticExposure = 0x1;

struct SuperResolutionDesc {
  std::string name;
  VariantId variant{};
  Size input;
  Size output;
  gpu::Format output_format = gpu::Format::kUnknown;
  gpu::Format color_format = gpu::Format::kUnknown;
  gpu::Format depth_format = gpu::Format::kUnknown;
  gpu::Format motion_format = gpu::Format::kUnknown;
  uint32_t flags = 0;
  OptimizationType optimization = 0;
  uint8_t render_preset = 0;  // 0: NVIDIA's default for the mode; 1 to 26: the presets A to Z.
};

// One frame to evaluate. Resources are brought into their states by the provider.
struct Evaluation {
  gpu::TextureView* color = nullptr;   // Sampled, at the input size.
  gpu::TextureView* depth = nullptr;   // Sampled, at the input size.
  gpu::TextureView* motion = nullptr;  // Sampled, pixels towards the last frame.
  gpu::TextureView* output = nullptr;  // Storage, at the output size.
  float jitter_x = 0;                  // Pixels.
  float jitter_y = 0;
  float pre_exposure = 1;
  float motion_scale_x = 1;
  float motion_scale_y = 1;
  float exposure_scale = 1;
  float sharpness = 0;
  // 1 and 0 for a reversed depth, 0 and 0 otherwise.
  float camera_near = 0;
  float camera_far = 0;
  bool reset = false;
};

class SuperResolution {
 public:
  virtual ~SuperResolution() = default;
  // Records the evaluation into `context`. False when it could not be evaluated: the output then
  // holds no new image.
  [[nodiscard]] virtual bool Execute(gpu::Context& context, const Evaluation& evaluation) = 0;
};

class Provider {
 public:
  virtual ~Provider() = default;
  virtual std::vector<Variant> EnumerateVariants() = 0;
  // The input size of a quality at an output size; 0x0 when the variant has none for it.
  virtual Size SourceSize(const VariantId& variant, Size output, OptimizationType optimization) = 0;
  // Null when it cannot be made.
  virtual std::unique_ptr<SuperResolution> CreateSuperResolution(
      const SuperResolutionDesc& desc) = 0;
};

// Null when there is no provider at all. `ngx_log` asks for the vendor's verbose log in ours.
std::unique_ptr<Provider> CreateDlssProvider(gpu::Device& device, bool ngx_log);

}  // namespace kestrane::dlss
