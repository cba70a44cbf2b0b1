// Where the shaders, their constants and their vertex streams lie in the device and in the GPU.
#pragma once

#include "qor/graphics/command_stream.h"
#include "standin/title/d3d/layout.h"

namespace sample::d3d {

inline constexpr uint32_t kConstantsPerStage = 256;

struct ShaderStage {
  qor::pm4::Stage id;
  uint32_t shader_field;
  DirtyState dirty_shader;
  uint32_t constants_field;
  uint32_t dirty_constants_field;
  uint32_t constant_base;  // The GPU constant that is the stage's c0.
};

inline constexpr ShaderStage kVertexStage = {
    qor::pm4::Stage::kVertex,       device_field::kVertexShader,         kDirtyVertexShader,
    device_field::kVertexConstants, device_field::kDirtyVertexConstants, 0};
inline constexpr ShaderStage kPixelStage = {
    qor::pm4::Stage::kPixel,       device_field::kPixelShader,         kDirtyPixelShader,
    device_field::kPixelConstants, device_field::kDirtyPixelConstants, kConstantsPerStage};

// The fetch constant of `bytes` of big-endian vertex data at a physical address.
constexpr xenos::VertexFetchConstant VertexFetch(uint32_t address, uint32_t bytes) {
  return xenos::VertexFetchConstant{.type = xenos::FetchConstantType::kVertex,
                                    .address_words = address / 4,
                                    .endian = xenos::Endian::k8in32,
                                    .size_words = bytes / 4};
}

// Where a stream's fetch constant lies among the fetch constants' dwords.
constexpr uint32_t StreamFetchDword(uint32_t stream) {
  return (xenos::kVertexFetchConstantCount - 1 - stream) * xenos::kVertexFetchConstantWords;
}

}  // namespace sample::d3d
