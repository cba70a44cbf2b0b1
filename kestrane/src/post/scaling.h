// Enlarges an image into a rectangle of a render target and sharpens it, with one of three filters:
// bilinear followed by contrast-adaptive sharpening (CAS), FidelityFX Super Resolution 1 (EASU,
// then RCAS), or an edge-directed scaler with an unsharp mask (the NIS kinds). Each Apply either
// does the whole job or nothing, and then the caller draws a plain bilinear blit.
//
//   Scaling scaling;
//   scaling.Initialize(device, Scaling::ParseFilter(cvars::kestrane_scaling()), sharpness, label);
//   if (!scaling.Apply(context, blitter, source, width, height, target, rect)) blit instead;
//
// Initialize runs on the start-up path; the rest only where the context may be used. No lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrane/src/device/blitter.h"
#include "kestrane/src/gpu/device.h"

namespace kestrane {

struct ScaleSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ScaleSize&) const = default;
};

// The sizes of the successive enlargements from `input` to `output`, each at most 2x on each axis
// and in equal ratios; empty when the output is smaller on either axis, or of the same size.
std::vector<ScaleSize> ScalingSteps(ScaleSize input, ScaleSize output);

class Scaling {
 public:
  enum Filter : int32_t { kBilinear = 0, kFsr1 = 1, kNis = 2 };
  enum class PassKind : uint8_t { kEasu, kRcas, kCas, kNisScaler, kNisSharpen };
  static constexpr size_t kPassKinds = 5;

  // Phases of the NIS kernels, and the taps of each (six used, eight stored).
  static constexpr uint32_t kPhases = 64;
  static constexpr uint32_t kStoredTaps = 8;
  using KernelTable = std::array<std::array<float, kStoredTaps>, kPhases>;

  // Exact and lower case; anything else is bilinear, with a warning.
  static Filter ParseFilter(std::string_view text);
  static std::string_view FilterName(int32_t filter);
  // The scaler's six-tap windowed-sinc kernel, and the blur of its unsharp mask.
  static KernelTable ScalerKernel();
  static KernelTable BlurKernel();

  // `sharpness` below 0 takes each filter's default; above 1 counts as 1. `label` names the
  // instance in the log. False, with the instance off, when it cannot be set up.
  bool Initialize(gpu::Device& device, Filter filter, double sharpness, std::string_view label);

  // `source` holds the input image at its top left corner; `rect` is in pixels of `target`.
  [[nodiscard]] bool Apply(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                           uint32_t width, uint32_t height, gpu::TextureView* target,
                           const gpu::Rect& rect);

  bool enabled() const { return enabled_; }
  Filter filter() const { return filter_; }
  // Whether it changes a picture that it does not enlarge: its sharpening runs on its own.
  bool WorksAtEqualSize() const;
  // Applications since the last call.
  // Any thread: the passes may run on the record thread.
  uint32_t TakeRuns() { return runs_.exchange(0); }

 private:
  struct Pass {
    gpu::Ref<gpu::Pipeline> pipeline;
    gpu::Ref<gpu::BindingSet> bindings;
  };

  bool CreateObjects();
  bool CreateShader(PassKind kind);
  // Null when the pipeline cannot be made, which is tried and logged once.
  Pass* GetPipeline(PassKind kind, gpu::Format format);
  gpu::Texture* Intermediate(size_t index, ScaleSize size);

  // Each returns false when it drew nothing.
  bool PixelPass(gpu::Context& context, PassKind kind, gpu::TextureView* source, ScaleSize input,
                 gpu::TextureView* target, const gpu::Rect& rect, float sharpness);
  bool NisPass(gpu::Context& context, gpu::TextureView* source, ScaleSize input,
               gpu::Texture& output, ScaleSize output_size, float sharpness);

  // Each returns a description for the log, or an empty text when the filter cannot do the job.
  std::string ApplyNis(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                       ScaleSize input, gpu::TextureView* target, const gpu::Rect& rect);
  std::string ApplyFsr(gpu::Context& context, gpu::TextureView* source, ScaleSize input,
                       gpu::TextureView* target, const gpu::Rect& rect);
  std::string ApplyCas(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                       ScaleSize input, gpu::TextureView* target, const gpu::Rect& rect);
  void LogSizes(ScaleSize input, ScaleSize output, std::string_view description);

  gpu::Device* device_ = nullptr;
  Filter filter_ = kBilinear;
  bool enabled_ = false;
  std::string label_;
  float rcas_stops_ = -1;     // Below 0: no RCAS.
  float nis_sharpness_ = 0;   // 0 to 1.
  float cas_sharpness_ = -1;  // Below 0: no CAS.
  uint32_t nis_threads_ = 128;

  gpu::Ref<gpu::Buffer> constants_;
  gpu::Ref<gpu::Buffer> nis_constants_;
  gpu::Ref<gpu::Texture> scaler_coefficients_;
  gpu::Ref<gpu::Texture> blur_coefficients_;
  gpu::Ref<gpu::Shader> vertex_shader_;
  std::array<gpu::Ref<gpu::Shader>, kPassKinds> shaders_;
  std::map<std::pair<PassKind, gpu::Format>, Pass> pipelines_;
  std::array<gpu::Ref<gpu::Texture>, 3> intermediates_;
  std::atomic<uint32_t> runs_ = 0;
  bool logged_ = false;
  ScaleSize logged_input_;
  ScaleSize logged_output_;
};

}  // namespace kestrane
