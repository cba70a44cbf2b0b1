// Darkens the creases and contact areas of the main 3D view with ground-truth ambient occlusion:
// a prefilter of the depth into five levels of view-space depth, the horizon search on slices
// around each pixel with normals taken from the depth, edge-aware denoising, and a composite that
// multiplies the view's colour by the result. Beyond the method itself it can work at half
// resolution and enlarge by depth, fades out on bright pixels, stops at the far plane, can show
// its multiplier instead of the picture, and spares the light that translucent draws added over a
// surface (the view's colour and depth are copied before them with CopySurfaces).
//
//   AmbientOcclusion ao;
//   ao.Initialize(device, settings);               // On the start-up path.
//   auto targets = ao.TargetsFor(width, height);   // Renderer thread.
//   ao.Apply(context, targets, ...);               // Wherever the context is used.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

struct Perspective;

class AmbientOcclusion {
 public:
  enum Quality : uint8_t { kOff = 0, kLow = 1, kMedium = 2, kHigh = 3, kUltra = 4 };

  struct Settings {
    Quality quality = kOff;
    float radius = 0;    // In the game's world units.
    float strength = 1;  // Negative counts as 0.
    float bright = 0.85f;  // The luminance from which the occlusion fades out; 1 never fades.
    bool debug = false;    // The multiplier in place of the picture.
    bool half_resolution = false;
    int32_t denoise_passes = 0;  // 0: one with a temporal upscaler, two without; else 1 to 4.
    float denoise_blur = 1.2f;
    bool noise_moves = false;  // A new noise pattern every frame.
    bool spare_translucent = true;
  };

  // The working textures for one size of the view, shared with the work recorded with them.
  struct Targets {
    uint32_t width = 0, height = 0;                  // The view's.
    uint32_t working_width = 0, working_height = 0;  // Halved, rounded up, at half resolution.
    gpu::Ref<gpu::Texture> view_depth;               // Five levels.
    gpu::Ref<gpu::Texture> term;                     // x the occlusion, y the packed edges.
    gpu::Ref<gpu::Texture> blur;
    gpu::Ref<gpu::Texture> blur2;  // Only with more than two denoise passes.
    gpu::Ref<gpu::Texture> result;
    gpu::Ref<gpu::Texture> surface_color;
    gpu::Ref<gpu::Texture> surface_depth;
  };

  struct Pass {
    gpu::Ref<gpu::Pipeline> pipeline;
    gpu::Ref<gpu::BindingSet> bindings;
  };

  // Exact and lower case; the empty text is off. Anything else is off, with a warning.
  static Quality ParseQuality(std::string_view text);
  static std::string_view QualityName(int32_t quality);

  // Quality kOff makes nothing and succeeds. False, with the object never ready, when it has no
  // radius or cannot be set up.
  bool Initialize(gpu::Device& device, const Settings& settings);
  bool ready() const { return ready_; }
  const Settings& settings() const { return settings_; }

  // Null when the textures cannot be made; the next call tries again.
  std::shared_ptr<Targets> TargetsFor(uint32_t width, uint32_t height);

  // Copies the view's colour and depth, as they are before translucent draws, wherever the depth
  // changed since the last copy (everywhere with `force`).
  void CopySurfaces(gpu::Context& context, Targets& targets, gpu::TextureView* color,
                    gpu::TextureView* depth, bool force);
  // Occludes the view in `target`. `color` and `depth` are the view's sampled views, the depth
  // range its viewport's; `frame` drives the noise; `spare` says the surfaces were copied in this
  // view.
  void Apply(gpu::Context& context, Targets& targets, gpu::TextureView* target,
             gpu::TextureView* color, gpu::TextureView* depth, const Perspective& camera,
             float depth_min, float depth_max, uint64_t frame, bool temporal_upscaler, bool spare);

  uint64_t TakeRuns() { return runs_.exchange(0); }
  // Of those runs, the ones that a temporal upscaler followed.
  uint64_t TakeTemporalRuns() { return temporal_runs_.exchange(0); }

 private:
  struct Constants;

  bool CreatePasses();
  bool CreateComputePass(Pass& pass, std::string_view name, std::string_view source);
  Pass* CompositePass(gpu::Format format);
  void Dispatch(gpu::Context& context, const Pass& pass, uint32_t groups_x, uint32_t groups_y);
  int32_t DenoisePasses(bool temporal_upscaler) const;

  gpu::Device* device_ = nullptr;
  Settings settings_;
  bool ready_ = false;
  gpu::Ref<gpu::Buffer> constants_;
  Pass depth_pass_;
  Pass main_pass_;
  Pass denoise_pass_;
  Pass last_denoise_pass_;
  Pass surfaces_pass_;
  gpu::Ref<gpu::Shader> composite_vertex_;
  gpu::Ref<gpu::Shader> composite_pixel_;
  std::map<gpu::Format, Pass> composite_passes_;
  std::shared_ptr<Targets> targets_;
  std::atomic<uint64_t> runs_ = 0;
  std::atomic<uint64_t> temporal_runs_ = 0;
};

}  // namespace kestrane
