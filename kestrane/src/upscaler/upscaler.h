// The temporal upscaler of the main 3D view: DLSS (DLAA, or one of four upscaling modes) through a
// DLSS provider, or FSR 3.1 (native AA, or one of four upscaling modes) through the FidelityFX
// binding. The renderer draws the view at the render size with a sub-pixel camera jitter that
// changes every frame; at the view's end the upscaler draws the camera's motion (and, through the
// caller, the motion of objects that move on their own) and the library turns the jittered colour,
// the depth and the motion into the image at the display size.
//
//   Upscaler upscaler;
//   if (upscaler.Initialize(device, 1920, 1080, /*quality=*/1, Upscaler::kFsr)) ...
//   upscaler.AdvanceJitter();      // At each frame boundary.
//   upscaler.Apply(context, ...);  // At the view's end.
//
// SetDlssModel and Initialize run on the thread that starts the renderer; everything else on the
// renderer thread, which owns the context. Nothing is locked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/vendor_upscalers/dlss_provider.h"
#include "kestrane/src/vendor_upscalers/fsr.h"

namespace kestrane {

// The near and far planes and the vertical field of view (radians) of a perspective
// view-projection (16 floats, row by row, acting on row vectors). False, writing nothing, when the
// matrix is not one.
bool ProjectionNearFarFov(const std::array<float, 16>& matrix, float& near_plane, float& far_plane,
                          float& vertical_fov);

class Upscaler {
 public:
  enum Kind : int32_t { kDlss = 0, kFsr = 1 };

  using ProviderFactory =
      std::function<std::unique_ptr<dlss::Provider>(gpu::Device& device, bool ngx_log)>;
  // Draws the motion of objects that move on their own over the camera's, into the view given.
  using MotionDraws = std::function<void(gpu::TextureView& motion)>;
  // Column-vector form, row by row.
  using Reprojection = std::array<double, 16>;

  // What frame generation needs of the frame just upscaled.
  struct FrameGenerationInputs {
    gpu::Texture* depth = nullptr;  // R32_FLOAT, 0 at the near plane.
    gpu::Texture* motion = nullptr;
    std::array<float, 2> jitter{};
    float near_plane = 0.1f;
    float far_plane = 1000.0f;
    float vertical_fov = 1.0f;
    bool reset = false;
  };

  // Read and zeroed by the frame report.
  struct Statistics {
    uint32_t applied = 0;
    uint32_t history_resets = 0;
    uint32_t reset_requests = 0;
    uint32_t late = 0;       // DLSS evaluations moved to the next frame.
    uint32_t late_gaps = 0;  // ... that could not be, after a frame without the view.
  };

  explicit Upscaler(ProviderFactory providers = dlss::CreateDlssProvider);
  ~Upscaler();
  Upscaler(const Upscaler&) = delete;
  Upscaler& operator=(const Upscaler&) = delete;

  // "FSR 3.1 Quality" and the like; for a quality above 4, "FSR 3.1" or "DLSS".
  static std::string_view ModeName(int32_t kind, uint32_t quality);
  std::string_view Name() const { return ModeName(kind_, quality_); }

  // kestrane_dlss_model: empty or transformer, cnn, or a render preset from a to z.
  void SetDlssModel(std::string_view text, bool ngx_log);
  // Whether frame generation will want the depth and motion of each frame; before Initialize.
  void SetFrameGenerationDepth(bool wanted) { frame_generation_depth_ = wanted; }
  // DLSS only: each frame shows the evaluation of the frame before, run at the next frame's start.
  void SetLate(bool late) { late_mode_ = late; }

  // True when the upscaler is usable; each failure is logged.
  [[nodiscard]] bool Initialize(gpu::Device& device, uint32_t display_width,
                                uint32_t display_height, uint32_t quality, int32_t kind);

  // The next jitter of the sequence; returns its y.
  float AdvanceJitter();
  // The next apply starts without history: the game's view begins anew.
  void RequestReset() { reset_requested_ = true; }

  // Runs a pending late DLSS evaluation; returns whether one was pending.
  bool EvaluateLate(gpu::Context& context);

  // Upscales one frame of the main view from `color` (at the render size) into `output` (at the
  // display size). `view_projection` is the frame's camera as the game's view hook passed it;
  // `near_depth` and `far_depth` the stored depths at its planes. `vote` is the camera vote's
  // reprojection, when it has one. False when nothing was upscaled; after a failure that the next
  // frame cannot mend, every later call returns false at once.
  bool Apply(gpu::Context& context, gpu::Texture* color, gpu::Texture* depth,
             gpu::TextureView* depth_view, gpu::Texture* output,
             const std::array<float, 16>& view_projection, float near_depth, float far_depth,
             const MotionDraws& motion_draws, const Reprojection* vote);

  int32_t kind() const { return kind_; }
  uint32_t quality() const { return quality_; }
  bool initialized() const { return initialized_; }
  bool late_mode() const { return late_mode_; }
  uint32_t render_width() const { return render_width_; }
  uint32_t render_height() const { return render_height_; }
  uint32_t display_width() const { return display_width_; }
  uint32_t display_height() const { return display_height_; }
  uint32_t phase_count() const { return phase_count_; }
  std::array<float, 2> jitter() const { return {jitter_x_, jitter_y_}; }
  uint8_t dlss_render_preset() const { return render_preset_; }
  const std::string& dlss_model() const { return model_name_; }
  // Null before the first apply and after one that gave none.
  const FrameGenerationInputs* frame_generation_inputs() const {
    return frame_generation_.depth ? &frame_generation_ : nullptr;
  }
  // Pixels between the view hook's and the camera vote's camera motion in the last apply; -1 for
  // none.
  double reprojection_shift() const { return reprojection_shift_; }
  // RG16_FLOAT at the render size: the last apply's motion, in pixels towards the frame before.
  gpu::Texture* motion_texture() const { return motion_texture_.get(); }
  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct Pass {
    gpu::Ref<gpu::Pipeline> pipeline;
    gpu::Ref<gpu::BindingSet> bindings;
  };

  // What a late DLSS evaluation keeps until it runs.
  struct LateEvaluation {
    gpu::Ref<gpu::Texture> color;
    gpu::Ref<gpu::TextureView> depth;
    std::array<float, 2> jitter{};
    bool reset = false;
    bool reversed_depth = false;
  };

  bool InitializeFsr();
  bool InitializeDlss();
  bool CreatePasses();
  bool EnsureResources(gpu::Texture& color, gpu::Texture& depth, gpu::Texture& output);
  bool EnsureFsrResources(gpu::Texture& color, gpu::Texture& depth, gpu::Texture& output);
  bool EnsureDlssResources(gpu::Texture& color, gpu::Texture& depth, gpu::Texture& output);
  gpu::Ref<gpu::Texture> MakeTexture(std::string_view name, uint32_t width, uint32_t height,
                                     gpu::Format format, gpu::Usage usage);
  void LogResources(const gpu::Texture& color, const gpu::Texture& depth,
                    const gpu::Texture& output, std::string_view more) const;
  void DrawPass(gpu::Context& context, const Pass& pass, gpu::Texture& target,
                gpu::TextureView* depth_view);
  bool UpscaleWithFsr(gpu::Context& context, gpu::Texture& color,
                      const std::array<float, 16>& view_projection, bool reset);
  bool UpscaleWithDlss(gpu::Context& context, gpu::Texture& color, gpu::TextureView* depth_view,
                       bool reset, bool reversed_depth);
  bool Evaluate(gpu::Context& context, gpu::Texture& color, gpu::TextureView* depth_view,
                std::array<float, 2> jitter, bool reset, bool reversed_depth);
  // Logs the failure, and leaves the upscaler failed for good.
  bool Fail(std::string_view what);

  ProviderFactory providers_;
  gpu::Device* device_ = nullptr;
  std::unique_ptr<dlss::Provider> provider_;
  std::unique_ptr<dlss::SuperResolution> super_resolution_;
  dlss::SuperResolutionDesc super_resolution_desc_;
  bool initialized_ = false;
  bool failed_ = false;
  dlss::VariantId variant_{};
  uint32_t quality_ = 0;
  int32_t kind_ = kDlss;
  std::unique_ptr<Fsr> fsr_;
  Pass depth_copy_;
  gpu::Ref<gpu::Texture> depth_copy_texture_;
  dlss::OptimizationType optimization_ = 0;
  uint8_t render_preset_ = 0;
  std::string model_name_ = "Transformer";
  bool ngx_log_ = false;
  uint32_t render_width_ = 0;
  uint32_t render_height_ = 0;
  uint32_t display_width_ = 0;
  uint32_t display_height_ = 0;
  Pass motion_;
  gpu::Ref<gpu::Buffer> motion_constants_;
  gpu::Ref<gpu::Texture> motion_texture_;
  gpu::Ref<gpu::Texture> output_texture_;
  uint32_t jitter_counter_ = 0;
  uint32_t phase_count_ = 64;
  float jitter_x_ = 0;
  float jitter_y_ = 0;
  std::array<float, 16> previous_view_projection_{};
  int64_t previous_counter_ = -1;
  bool reset_requested_ = false;
  double reprojection_shift_ = -1;
  bool frame_generation_depth_ = false;
  FrameGenerationInputs frame_generation_;
  std::optional<LateEvaluation> late_;
  bool late_mode_ = false;
  bool evaluated_image_ = false;
  Statistics statistics_;
};

}  // namespace kestrane
