// What names the host pipeline of a game draw. draw_state.h makes one from the guest's registers.
//
// Keys are hashed and compared as bytes, and players' pipeline files hold them: no field may move,
// there is no hidden padding, and whatever does not apply is 0 (which is no enumerator).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kestrane/src/gpu/pipeline.h"

namespace kestrane {

struct PipelineKey {
  struct Stencil {
    gpu::StencilOp fail{};
    gpu::StencilOp depth_fail{};
    gpu::StencilOp pass{};
    gpu::CompareFunc func{};
  };

  struct Blend {
    uint8_t enable = 0;
    gpu::BlendFactor src{};
    gpu::BlendFactor dst{};
    gpu::BlendOp op{};
    gpu::BlendFactor src_alpha{};
    gpu::BlendFactor dst_alpha{};
    gpu::BlendOp op_alpha{};
    uint8_t write_mask = 0;
  };

  // The shader cache keeps them alive. Null in files.
  gpu::Shader* vertex_shader = nullptr;
  gpu::Shader* pixel_shader = nullptr;

  std::array<gpu::Format, gpu::kMaxColorTargets> color_formats{};
  gpu::Format depth_format{};
  uint8_t color_count = 0;  // Up to and including the last target that is written.
  uint8_t sample_count = 0;

  gpu::Topology topology{};
  gpu::CullMode cull_mode{};
  uint8_t front_counter_clockwise = 0;
  uint8_t wireframe = 0;
  uint8_t depth_clip = 0;

  uint8_t depth_enable = 0;
  uint8_t depth_write = 0;
  gpu::CompareFunc depth_func{};
  uint8_t stencil_enable = 0;
  uint8_t stencil_read_mask = 0;
  uint8_t stencil_write_mask = 0;
  Stencil stencil_front{};
  Stencil stencil_back{};
  std::array<uint8_t, 5> zero_47{};
  int32_t depth_bias = 0;
  float slope_scaled_depth_bias = 0;

  std::array<Blend, gpu::kMaxColorTargets> blend{};
  uint32_t zero_92 = 0;

  bool operator==(const PipelineKey& other) const {
    return std::memcmp(this, &other, sizeof(PipelineKey)) == 0;
  }
};
static_assert(offsetof(PipelineKey, depth_bias) == 52);
static_assert(offsetof(PipelineKey, zero_92) == 92);
static_assert(sizeof(PipelineKey) == 96);

struct PipelineKeyHash {
  size_t operator()(const PipelineKey& key) const;
};

// Whether every count, format and enumeration that would reach the device is one. Ask this of any
// key that comes from a file.
bool IsInRange(const PipelineKey& key);

// The shaders, targets and fixed-function state of the key; no name and no options.
gpu::GraphicsPipelineDesc DescribeKey(const PipelineKey& key);

}  // namespace kestrane
