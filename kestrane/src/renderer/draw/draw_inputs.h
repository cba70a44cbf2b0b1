// What a draw needs beside its command and the registers: its targets, and the decisions that only
// command execution can make.
#pragma once

#include <array>

#include "kestrane/src/renderer/command.h"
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
};

}  // namespace kestrane
