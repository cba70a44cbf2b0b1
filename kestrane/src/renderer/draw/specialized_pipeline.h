// Chooses among a pipeline's variants, whose pixel shaders have the values of some system constants
// built in. A variant is asked for at the first draw with its values and compiles in the
// background; until it is ready, and beyond sixteen of them, the generic pipeline draws.
#pragma once

#include <cstdint>

#include "kestrane/src/renderer/draw/draw_parts.h"
#include "kestrane/src/renderer/draw/system_constants.h"

namespace kestrane {

struct SpecializationRequest {
  PipelineCache::Pipeline& pipeline;  // Ready, and with the shared layout.
  const PipelineKey& key;
  GuestShader& pixel_shader;
  uint64_t pixel_modification;
  const XeSystemConstants& constants;
  bool same_constants = false;  // As at the last request for this pipeline.
};

// Null when the generic pipeline is to draw.
gpu::Pipeline* SpecializedPipeline(DrawParts& parts, const SpecializationRequest& request);

}  // namespace kestrane
