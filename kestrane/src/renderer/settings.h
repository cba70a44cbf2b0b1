// What the renderer decides at start-up from its options, the game's profile and the device.
// Nothing changes them once the first command is recorded, so any thread may read them.
#pragma once

#include <cstdint>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/renderer/command.h"
#include "kestrane/src/resources/target_kind.h"

namespace kestrane::renderer {

struct Settings {
  bool IsOutputSize(uint32_t width, uint32_t height) const {
    return GuestSize{width, height} == output;
  }
  // The factor by which the picture is wider than the game's own.
  double FillRatio() const { return double{scales.normal.x} / scales.normal.y; }
  bool ScaleBelowOne() const { return scales.normal.x < 1 || scales.normal.y < 1; }

  GuestSize output;     // Of the game's picture.
  TargetScales scales;  // `normal` is the render scale.
  bool shadow_scale_active = false;
  bool full_float_alpha = false;  // 2_10_10_10_FLOAT resolves keep the host's alpha.
  bool native_fractions = false;  // Reduced copies of the screen stay at the game's resolution.
  bool view_spans_two_frames = false;
  // The main 3D view and what improves it; see MainView and post_processing.h.
  bool views_from_draws = false;  // Found from the draws, up to the profile's upscale point.
  bool view_reduced = false;      // Drawn smaller than the render size and scaled up at its end.
  bool scene_scale_on = false;    // By kestrane_scene_scale.
  bool ao_on = false;
  bool camera_vote = false;
  bool upscaler_on = false;           // DLSS or FSR 3.1 upscales the view; see Upscaler.
  bool upscale_late = false;          // DLSS evaluates each frame at the start of the next.
  bool object_motion = false;         // Objects that move on their own get motion vectors.
  bool jitter_after_upscale = false;  // Later draws against the view's depth get its jitter.
  bool frame_generation = false;      // A generated frame before each of the game's.
  float mip_bias = 0;  // In levels, for the view's textures.
  bool queries_measured = false;
  bool threaded = false;
  bool present_with_swaps = false;  // Frames are shown when the guest's swaps are executed.
};

// The scales and the rules for targets, each logged. `max_texture_size` is 0 when it is not known.
Settings DecideSettings(const Profile& profile, GuestSize window, uint32_t max_texture_size);

}  // namespace kestrane::renderer
