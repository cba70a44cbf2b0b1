// Graphics and compute pipelines, their descriptions, and the driver's cache of compiled code.
//
// Clip space has y up and depth from 0 to 1; pixel (0, 0) is a target's top left corner.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kestrane/src/gpu/binding.h"
#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/object.h"
#include "kestrane/src/gpu/sampler.h"
#include "kestrane/src/gpu/shader.h"

namespace kestrane::gpu {

inline constexpr uint32_t kMaxColorTargets = 4;

// From Device::CreatePipelineCache.
class PipelineCache : public Object {
 public:
  // The blob to store; empty on failure. Any thread, also while pipelines compile.
  virtual std::vector<uint8_t> GetData() const = 0;
};

// A draw's bound targets must have exactly the formats of its pipeline.
struct TargetFormats {
  std::array<Format, kMaxColorTargets> colors{};  // kUnknown: no target in that place.
  Format depth = Format::kUnknown;
  uint16_t samples = 1;

  // Up to and including the last colour target.
  uint32_t color_count() const {
    uint32_t count = kMaxColorTargets;
    while (count > 0 && colors[count - 1] == Format::kUnknown) --count;
    return count;
  }

  auto operator<=>(const TargetFormats&) const = default;
};

struct RasterState {
  CullMode cull_mode = CullMode::kNone;
  bool front_counter_clockwise = false;  // As seen on the screen.
  bool wireframe = false;                // Ignored without Features::wireframe.
  bool depth_clip = true;                // False clamps; ignored without Features::depth_clamp.
  int32_t depth_bias = 0;
  float slope_scaled_depth_bias = 0;
};

struct StencilFace {
  StencilOp fail = StencilOp::kKeep;
  StencilOp depth_fail = StencilOp::kKeep;
  StencilOp pass = StencilOp::kKeep;
  CompareFunc func = CompareFunc::kAlways;
};

struct DepthStencilState {
  bool depth_test = false;
  bool depth_write = false;
  CompareFunc depth_func = CompareFunc::kAlways;
  bool stencil_test = false;
  uint8_t stencil_read_mask = 0xFF;
  uint8_t stencil_write_mask = 0xFF;
  StencilFace front{};
  StencilFace back{};
};

struct BlendState {
  bool enable = false;
  BlendFactor src = BlendFactor::kOne;
  BlendFactor dst = BlendFactor::kZero;
  BlendOp op = BlendOp::kAdd;
  BlendFactor src_alpha = BlendFactor::kOne;
  BlendFactor dst_alpha = BlendFactor::kZero;
  BlendOp op_alpha = BlendOp::kAdd;
  uint8_t write_mask = kColorMaskAll;
};

struct FixedSampler {
  std::string name{};  // Of a sampler2D, or of a sampler that then needs no binding.
  SamplerDesc desc{};
};

// What both kinds of pipeline are told.
struct PipelineOptions {
  // A shared layout, which must list every resource of the shaders. Null: the pipeline makes its
  // own from its shaders and `fixed_samplers`.
  Ref<BindingLayout> layout{};
  std::vector<FixedSampler> fixed_samplers{};
  Ref<PipelineCache> cache{};
  // Compile on the device's worker threads; ask Pipeline::status.
  bool asynchronous = false;
  // Link at once from cached library parts, and change to the whole pipeline when that has
  // compiled. Ignored without a shared layout or without Features::pipeline_library.
  bool link_from_parts = false;
};

struct GraphicsPipelineDesc {
  std::string name{};
  Ref<Shader> vertex_shader{};
  Ref<Shader> pixel_shader{};  // May be null.
  TargetFormats targets{};
  Topology topology = Topology::kTriangleList;
  // The inputs at locations 0, 1, ..., tightly packed in the one vertex buffer.
  std::vector<Format> vertex_attributes{};
  RasterState raster{};
  DepthStencilState depth_stencil{};
  std::array<BlendState, kMaxColorTargets> blend{};
  PipelineOptions options{};
};

struct ComputePipelineDesc {
  std::string name{};
  Ref<Shader> shader{};
  PipelineOptions options{};
};

enum class PipelineStatus : uint8_t { kCompiling, kReady, kFailed };

class Pipeline : public Object {
 public:
  virtual const std::string& name() const = 0;
  // Never waits. Any thread.
  virtual PipelineStatus status() const = 0;
  // The shared layout or the pipeline's own; there from the start, also while it compiles.
  virtual BindingLayout& layout() const = 0;
};

// Since the device was made.
struct PipelineLibraryCounters {
  uint32_t parts_made = 0;
  uint32_t parts_reused = 0;
  uint32_t pipelines_linked = 0;
  uint32_t replaced_by_whole = 0;
  uint32_t made_whole = 0;  // Asked to be linked, but a part or the link could not be had.
};

}  // namespace kestrane::gpu
