// The binding to AMD FidelityFX Super Resolution 3.1: one upscale context, made again whenever the
// sizes or flags of the input change, and one upscale a frame recorded into the context's command
// buffer. Also the render size and jitter sequence length of each quality mode.
//
// The upscaler owns one and calls Load once at set-up (start-up thread), then Dispatch once a frame
// on the renderer thread. Destroying it releases nothing: the context and the library stay until
// the process ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"

namespace kestrane {

inline constexpr uint32_t kFsrQualityCount = 5;

// For the upscaler's log: "native AA", "quality", "balanced", "performance", "ultra performance".
// An index above 4 counts as 4.
std::string_view FsrQualityName(uint32_t quality);

struct FsrSize {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const FsrSize&) const = default;
};

// The render size of a quality mode for a display size; each side at least 1.
FsrSize FsrRenderSize(uint32_t display_width, uint32_t display_height, uint32_t quality);
// How many jitter phases the sequence has: 8 times the square of the scale, at least 1.
uint32_t FsrJitterPhaseCount(uint32_t render_width, uint32_t display_width);
// The library's surface format of one of ours; 0 for one that it does not take.
uint32_t FsrSurfaceFormat(gpu::Format format);

class Fsr {
 public:
  struct Inputs {
    gpu::Texture* color = nullptr;   // At the render size.
    gpu::Texture* depth = nullptr;   // R32_FLOAT, 0 at the near plane.
    gpu::Texture* motion = nullptr;  // RG16_FLOAT, in pixels, towards the last frame.
    gpu::Texture* output = nullptr;  // At the display size, with Usage::kStorage.
    float jitter_x = 0;              // This frame's camera jitter, in pixels.
    float jitter_y = 0;
    bool reset = false;           // The history is to be discarded.
    bool inverted_depth = false;  // Depth grows towards the viewer.
    float near_plane = 0;
    float far_plane = 0;
    float vertical_fov = 0;  // Radians.
  };

  explicit Fsr(NanosecondClock clock = SteadyNanoseconds) : clock_(clock) {}

  // Loads the library from beside the executable. True when loaded, also when it already was.
  [[nodiscard]] bool Load(gpu::Device& device);
  // The same from another folder, for tests.
  [[nodiscard]] bool Load(gpu::Device& device, const platform::Path& folder);

  // Makes the context again, after releasing the one there is. Flags are the library's upscale
  // creation flags (ffx::upscale_flag).
  [[nodiscard]] bool CreateContext(uint32_t render_width, uint32_t render_height,
                                   uint32_t display_width, uint32_t display_height, uint32_t flags);
  // Waits until the GPU is idle, then releases the context, if there is one.
  void DestroyContext() { library_.DestroyContext(); }

  // Records one upscale of `inputs` into `context`'s command buffer, making the context first when
  // there is none or the sizes or flags changed; a new context starts without history whatever
  // `inputs.reset` says. True when the library took it. Renderer thread.
  [[nodiscard]] bool Dispatch(gpu::Context& context, const Inputs& inputs);

  bool has_context() const { return library_.has_context(); }
  // As the context was made.
  uint32_t context_flags() const { return flags_; }

 private:
  NanosecondClock clock_;
  FidelityFxLibrary library_{"FSR 3.1"};
  uint32_t render_width_ = 0;
  uint32_t render_height_ = 0;
  uint32_t display_width_ = 0;
  uint32_t display_height_ = 0;
  uint32_t flags_ = 0;
  int64_t last_dispatch_ = 0;  // Nanoseconds of `clock_`; 0 for none since the context was made.
  bool version_logged_ = false;
};

}  // namespace kestrane
