// What the draw path did between two calls of DrawPath::TakeStatistics.
#pragma once

#include <cstdint>

#include "kestrane/src/pipelines/timing.h"

namespace kestrane {

struct DrawStatistics {
  // Draws that can have no effect are in `draw_calls` alone.
  uint32_t draw_calls = 0;
  uint32_t drawn = 0;
  // Of those, made from what the draw before found, as only constants and textures had changed.
  uint32_t steady_path_draws = 0;
  uint32_t without_targets = 0;
  uint32_t failed = 0;
  uint32_t waiting_for_shader = 0;
  uint32_t waiting_for_pipeline = 0;
  uint32_t steady_draws_skipped = 0;  // Among the last two.
  Timing waits;                       // Of draws, for their shaders and pipeline.

  // Texture bindings, by what they got.
  uint32_t resolved_bindings = 0;
  uint32_t guest_bindings = 0;
  uint32_t placeholder_bindings = 0;
  uint32_t other_dimension_bindings = 0;  // A placeholder too.

  uint32_t variables_set = 0;    // Textures and samplers written into bindings.
  uint32_t committed_draws = 0;  // Draws with another binding than the draw before.
  uint32_t binding_sets_created = 0;
  uint32_t binding_sets_kept = 0;  // Now.
  uint32_t specialized_lookups = 0;
  uint32_t specialized_draws = 0;

  uint32_t copies = 0;  // Into the GPU's guest memory and its converted indices.
  uint64_t copies_without_barrier = 0;
  uint64_t bytes_uploaded = 0;
  uint64_t bytes_unchanged = 0;
  uint64_t bytes_compared = 0;
  uint32_t captured_uploads = 0;      // Inline data that the game had overwritten.
  uint32_t unwatched_pages = 0;       // Now.
  uint64_t unwatched_copy_bytes = 0;  // Now.
  uint32_t ahead_batches = 0;
  uint32_t ahead_draws = 0;

  // Objects that move on their own: draws whose key the last frame drew, those that moved, those
  // that moved only with the camera, and the motion draws made at the upscale.
  uint32_t motion_matched_keys = 0;
  uint32_t motion_matched_draws = 0;
  uint32_t camera_motion_draws = 0;
  uint32_t motion_draws_drawn = 0;

  Timing shader_analyses;
  Timing shader_translations;  // On worker threads.
  Timing pipeline_creations;
};

}  // namespace kestrane
