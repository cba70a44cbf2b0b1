// The binding to AMD FidelityFX frame interpolation (FSR 3.1): one frame-generation context, the
// prepare pass of each frame and the generation of the frame between the last one and this one.
// The library's own swap chain is not used; the renderer presents the generated image itself.
//
// Frame generation owns one, loaded once at start-up; everything else runs on the renderer thread.
// Destroying it releases nothing: the context and the library stay until the process ends.
#pragma once

#include <cstdint>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/vendor_upscalers/fidelityfx_library.h"

namespace kestrane {

// The library's surface format of one of ours, among the four that frame generation hands it; 0
// for any other.
uint32_t FrameGenerationSurfaceFormat(gpu::Format format);

class FrameGenerationLibrary {
 public:
  // What the view of this frame gives: its depth and motion vectors and its camera.
  struct Prepare {
    uint64_t frame_id = 0;
    gpu::Texture* depth = nullptr;   // R32_FLOAT, 0 at the near plane; its size is the render size.
    gpu::Texture* motion = nullptr;  // RG16_FLOAT, pixels towards the last frame.
    float jitter_x = 0;              // Pixels.
    float jitter_y = 0;
    float frame_time_ms = 0;  // FrameTimeDelta's.
    float near_plane = 0;
    float far_plane = 0;
    float vertical_fov = 0;  // Radians.
  };

  // The frame between the last and this one, from this frame's picture.
  struct Generate {
    uint64_t frame_id = 0;
    gpu::Texture* picture = nullptr;   // At the context's display size.
    gpu::Texture* hudless = nullptr;   // May be null.
    gpu::Texture* output = nullptr;    // RGBA8_UNORM at the picture's size, with Usage::kStorage.
    gpu::Rect rect{};                  // The part of the picture to generate.
    bool reset = false;
  };

  // Loads the library from beside the executable, needing ffxConfigure too. True when loaded, also
  // when it already was.
  [[nodiscard]] bool Load(gpu::Device& device);
  // The same from another folder, for tests.
  [[nodiscard]] bool Load(gpu::Device& device, const platform::Path& folder);
  bool loaded() const { return library_.loaded(); }

  // Makes the context again for a picture of the display size and a view of the render size,
  // after releasing the one there is, and routes the library's messages to the log.
  [[nodiscard]] bool CreateContext(uint32_t display_width, uint32_t display_height,
                                   uint32_t render_width, uint32_t render_height);
  // Waits until the GPU is idle, then releases the context, if there is one.
  void DestroyContext() { library_.DestroyContext(); }

  bool has_context() const { return library_.has_context(); }
  uint32_t display_width() const { return display_width_; }
  uint32_t display_height() const { return display_height_; }
  uint32_t render_width() const { return render_width_; }
  uint32_t render_height() const { return render_height_; }

  // Record into `context`'s command buffer; false when there is no context, a texture is missing
  // or the library refused, whose first refusal of each kind in the process is logged.
  [[nodiscard]] bool RecordPrepare(gpu::Context& context, const Prepare& prepare);
  [[nodiscard]] bool RecordGenerate(gpu::Context& context, const Generate& generate);

 private:
  FidelityFxLibrary library_{"frame generation"};
  uint32_t display_width_ = 0;
  uint32_t display_height_ = 0;
  uint32_t render_width_ = 0;
  uint32_t render_height_ = 0;
  bool version_logged_ = false;
};

}  // namespace kestrane
