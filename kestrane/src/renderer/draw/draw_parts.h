// The caches and buffers that the steps of a draw share. DrawPath makes and initializes them; only
// the code of this folder sees them.
#pragma once

#include "kestrane/src/device/device.h"
#include "kestrane/src/motion/object_motion.h"
#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/shader_cache.h"
#include "kestrane/src/renderer/draw/camera_vote.h"
#include "kestrane/src/renderer/draw/draw_bindings.h"
#include "kestrane/src/renderer/draw/draw_statistics.h"
#include "kestrane/src/renderer/draw/pipeline_cache_file.h"
#include "kestrane/src/renderer/draw/shader_lookup.h"
#include "kestrane/src/renderer/draw/stored_pipelines.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/primitives.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "kestrane/src/resources/textures/guest_textures.h"

namespace kestrane {

// Each member may use those before it.
struct DrawParts {
  Device& device;
  qor::graphics::RegisterFile& registers;
  qor::memory::Memory& memory;
  ResolvedTextures& resolved_textures;
  const Scale render_scale;

  GuestMemory guest_memory{memory, device.render_device(), device.record_queue()};
  GuestTextures guest_textures{registers, guest_memory, resolved_textures, device.render_device(),
                               device.record_queue()};
  Primitives primitives{registers, guest_memory, device.render_device(), device.record_queue()};
  DrawBindings bindings{registers, device.render_device(), resolved_textures, guest_textures};

  gpu::Ref<gpu::Buffer> system_constants{};
  gpu::Ref<gpu::Buffer> bool_loop_constants{};
  gpu::Ref<gpu::Buffer> fetch_constants{};
  gpu::Ref<gpu::Buffer> motion_constants{};

  ShaderCache shader_cache{};
  ShaderLookup shaders{shader_cache};
  PipelineCache pipeline_cache{};
  StoredPipelines stored_pipelines{shader_cache, pipeline_cache};
  PipelineCacheFile pipeline_cache_file{};

  // Of the main 3D view: which draws moved since the last frame, and the camera's motion.
  ObjectMotion object_motion{};
  CameraVote camera_vote{};

  DrawStatistics statistics{};
};

}  // namespace kestrane
