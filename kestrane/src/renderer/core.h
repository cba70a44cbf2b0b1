// What all stages of command execution work on. It belongs to the thread that executes commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/device/blitter.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/framegen/frame_generation.h"
#include "kestrane/src/overlay_motion/overlay_motion.h"
#include "kestrane/src/post/ambient_occlusion.h"
#include "kestrane/src/post/antialiasing.h"
#include "kestrane/src/post/display_gamma.h"
#include "kestrane/src/post/overlay.h"
#include "kestrane/src/post/scaling.h"
#include "kestrane/src/renderer/draw/draw_path.h"
#include "kestrane/src/renderer/frame_timer.h"
#include "kestrane/src/renderer/occlusion_queries.h"
#include "kestrane/src/renderer/pass_timer.h"
#include "kestrane/src/renderer/settings.h"
#include "kestrane/src/renderer/tick_clock.h"
#include "kestrane/src/resources/render_targets.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/upscaler/upscaler.h"
#include "platform/threads.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane::renderer {

struct Core {
  // Of the frame under way.
  struct FrameCounts {
    uint32_t clears = 0;
    uint32_t resolves = 0;
    uint32_t resolves_skipped = 0;
  };

  Core(const Profile& game_profile, std::unique_ptr<Device> created_device)
      : profile(game_profile), device(std::move(created_device)) {}

  RecordQueue& queue() const { return device->record_queue(); }
  // Anything but the draw path calls this when it has bound something, ended a frame of the
  // device's, or changed a texture that draws may have bound.
  void ForgetBoundState() const {
    if (draw_path) draw_path->ForgetBoundState();
  }
  // Through the record queue, which keeps the views alive.
  void Blit(gpu::TextureView* source, Blitter::Kind kind, const gpu::Rect& source_rect,
            gpu::TextureView* target, const gpu::Rect& target_rect,
            const Blitter::Options& options = {});

  const Profile& profile;
  Settings settings;
  // Before everything that holds its objects, so that it is destroyed after them.
  const std::unique_ptr<Device> device;
  RenderTargets render_targets;
  ResolvedTextures resolved_textures;
  Blitter blitter;
  DisplayGamma gamma;
  Antialiasing scene_antialiasing;  // Of the scene resolve that the profile names.
  Antialiasing view_antialiasing;   // Of the reduced 3D view, before it is scaled up.
  Scaling window_scaling;           // Of the presented picture, into the window.
  Scaling view_scaling;             // Of the reduced 3D view, at its end.
  AmbientOcclusion ambient_occlusion;
  Upscaler upscaler;  // Of the main 3D view; used when Settings::upscaler_on.
  Overlay overlay;
  FrameGeneration frame_generation;  // Used when Settings::frame_generation.
  OverlayMotion overlay_motion;      // The 2D layer's motion, for frame generation.
  // What this frame gives frame generation, taken at its present: the upscaler's view, and the
  // scene copied before the HUD was drawn over it (for a game without the 2D layer's motion).
  std::optional<FrameGeneration::Inputs> frame_generation_inputs;
  gpu::Ref<gpu::Texture> hudless_scene;
  bool hudless_captured = false;
  qor::ui::Window* window = nullptr;  // Null without a swap chain.
  OcclusionQueries queries;
  FrameTimer frame_timer;
  PassTimer pass_timer;
  qor::graphics::RegisterFile registers;
  std::unique_ptr<DrawPath> draw_path;  // Made at the first draw; null if that failed.

  uint32_t frames_ended = 0;
  FrameCounts counts;
  uint64_t busy_ticks = 0;  // Of the time-stamp counter, spent executing commands.
  const TickClock clock;
};

// Adds its lifetime to Core::busy_ticks.
class BusyTimer {
 public:
  explicit BusyTimer(Core& core) : core_(core) {}
  BusyTimer(const BusyTimer&) = delete;
  BusyTimer& operator=(const BusyTimer&) = delete;
  ~BusyTimer() { core_.busy_ticks += platform::TimeStampCounter() - start_; }

 private:
  Core& core_;
  const uint64_t start_ = platform::TimeStampCounter();
};

}  // namespace kestrane::renderer
