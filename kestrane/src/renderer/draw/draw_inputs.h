// What a draw needs beside its command and the registers: its targets, and the decisions that only
// command execution can make.
#pragma once

#include <array>

#include "kestrane/src/renderer/command.h"
#include "kestrane/src/post/perspective.h"
#include "kestrane/src/resources/render_targets.h"

namespace kestrane {

// The four colour targets, then the depth target. Any may be null.
using DrawTargets = std::array<RenderTarget*, renderer::kColorSurfaceCount + 1>;

struct DrawInputs {
  // Between BeginTiling and EndTiling: the whole surface is drawn at once.
  bool tiling = false;
  // UploadAhead has requested this draw's vertices and indices.
  bool prepared_ahead = false;
  // Wait, for up to three seconds, for shaders and a pipeline that are still compiling.
  bool wait_pipelines = false;
  // Of a pass that is drawn frame after frame, and so is not waited for. It only feeds statistics.
  bool steady_pass = false;
  // In a target whose two scales differ, draw at the smaller one on both axes, centred.
  bool widen = false;
  // Keep a copy of the vertex shader's float constants (DrawPath::vertex_constants).
  bool keep_vertex_constants = false;

  renderer::GuestSize output_size;  // Of the game's picture, in its own pixels.
  float mip_bias = 0;               // In levels, for draws into targets of that size.

  // The main 3D view's questions, for draws into targets of the output's size.
  // Its camera is still to be found: a depth-writing draw whose constants hold one starts the view.
  bool detect_view_start = false;
  // Of a second frame of a view split over two: a draw that only tests depth may start it too.
  bool second_frame = false;
  // Find the view's perspective, for ambient occlusion.
  bool ao_capture = false;
  // Offset the draw by `jitter_offset` host pixels; `resume` is what `jitter` becomes once the
  // view's camera is found.
  bool jitter = false;
  bool resume = false;
  std::array<float, 2> jitter_offset{};
  // Depth-tested draws outside the jittered view that hold a view matrix get the jitter too.
  bool jitter_after_upscale = false;
  // Jittered draws that moved since the last frame are kept for the upscaler's motion pass.
  bool object_motion_on = false;
  // Jittered draws matched with the last frame's vote for the camera's motion.
  bool motion_capture = false;

  bool operator==(const DrawInputs&) const = default;
};

// What a draw answered of DrawInputs' questions. Persists on the draw path until the next draw;
// the view's camera and perspective persist until they are found again.
struct DrawViewReport {
  bool draw_depth_test = false;
  bool draw_depth_write = false;
  bool draw_has_matrix = false;  // The camera search found a matrix in this draw.
  bool view_started = false;
  bool jittered = false;       // Through DrawInputs::jitter, or as `jittered_late`.
  bool jittered_late = false;  // Through DrawInputs::jitter_after_upscale.
  Matrix view_camera{};
  std::array<float, 2> view_depth_range{};
  bool perspective_found = false;
  Perspective perspective{};
  std::array<float, 2> perspective_depth_range{};
  std::array<float, 2> jitter_depth_range{};
  std::array<float, 2> jitter_scale{};  // Of the last jittered draw's target.

  // Before each draw: one that is not recorded, waiting for its pipeline or failing, answers none.
  void ForgetDraw() {
    draw_depth_test = draw_depth_write = draw_has_matrix = view_started = jittered = jittered_late =
        false;
  }
};

}  // namespace kestrane
