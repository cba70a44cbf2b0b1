// Frame generation: one frame made by FSR 3.1's frame interpolation between each two of the
// game's, shown before the game's. Its inputs are the upscaler's view of each frame (depth, motion
// vectors, jitter and camera), with the 2D layer's motion drawn over them; the renderer presents
// the generated image itself.
//
//   FrameGeneration generation;
//   generation.Load(device);                                      // Start-up.
//   generation.Prepare(context, *inputs, width, height);          // Each frame, before presenting.
//   if (generation.Generate(context, picture, nullptr, rect)) ... // Show generated_view(),
//   generation.Presented();                                       // then the game's frame.
//
// Loaded on the start-up thread; everything else on the renderer thread. The context and the
// library stay until the process ends.
#pragma once

#include <cstdint>
#include <utility>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/upscaler/upscaler.h"
#include "kestrane/src/vendor_upscalers/frame_generation_library.h"

namespace kestrane {

class FrameGeneration {
 public:
  using Inputs = Upscaler::FrameGenerationInputs;

  // Read and zeroed by the frame report.
  struct Statistics {
    uint32_t generated = 0;
    uint32_t skipped = 0;  // Game frames shown without a generated one before them.
  };

  explicit FrameGeneration(NanosecondClock clock = SteadyNanoseconds) : clock_(clock) {}

  // Loads the library from beside the executable; the other from `folder`, for tests.
  [[nodiscard]] bool Load(gpu::Device& device);
  [[nodiscard]] bool Load(gpu::Device& device, const platform::Path& folder);
  bool loaded() const { return library_.loaded(); }

  // Hands this frame's view to the library, for a picture of the display's size. The context is
  // made again when that size or the view's changes, which starts a new history.
  void Prepare(gpu::Context& context, const Inputs& inputs, uint32_t display_width,
               uint32_t display_height);
  // Generates the frame between the last one and `picture` (this frame's, at the display size)
  // into generated_view(). True when that is to be shown: never for a frame that was not
  // prepared, nor for the first one of a history.
  [[nodiscard]] bool Generate(gpu::Context& context, gpu::Texture* picture, gpu::Texture* hudless,
                              const gpu::Rect& rect);
  // After both frames were presented, whether or not one was generated.
  void Presented();

  gpu::TextureView* generated_view() const {
    return generated_ ? generated_->SampledView() : nullptr;
  }
  uint64_t frame_id() const { return frame_id_; }
  bool prepared() const { return prepared_; }
  const FrameGenerationLibrary& library() const { return library_; }
  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  bool EnsureGenerated(const gpu::Texture& picture);

  const NanosecondClock clock_;
  gpu::Device* device_ = nullptr;
  FrameGenerationLibrary library_;
  uint64_t frame_id_ = 1;
  bool prepared_ = false;
  bool prepare_reset_ = false;  // The prepared frame starts a new history.
  bool last_generated_ = false;
  int64_t last_prepare_ = 0;  // Nanoseconds of `clock_`; 0 before the first.
  gpu::Ref<gpu::Texture> generated_;
  Statistics statistics_;
};

}  // namespace kestrane
