/*
 * One table ties each load kind to its compute shader and to the number of guest blocks that a
 * thread converts; LoadShaders gives it whole, LoadShaderOf a single row.
 */
#include "kestrane/src/resources/textures/load_kind.h"

#include <algorithm>

namespace kestrane {
namespace {

using enum LoadKind;

// The last number must agree with the shader, as PlanLoad pads rows and counts thread groups by
// it. At 16, a group of 4 threads covers 64 blocks along a row.
constexpr LoadShader kLoadShaders[] = {
    {k8Bpb, "texture_load_8bpb_cs", 16},
    {k16Bpb, "texture_load_16bpb_cs", 16},
    {k32Bpb, "texture_load_32bpb_cs", 8},
    {k64Bpb, "texture_load_64bpb_cs", 4},
    {k128Bpb, "texture_load_128bpb_cs", 2},
    {kR5G5B5A1ToB5G5R5A1, "texture_load_r5g5b5a1_b5g5r5a1_cs", 16},
    {kR5G6B5ToRgba8, "texture_load_r5g6b5_rgba8_cs", 16},
    {kR5G5B6ToB5G6R5, "texture_load_r5g5b6_b5g6r5_swizzle_rbga_cs", 16},
    {kR4G4B4A4ToRgba8, "texture_load_r4g4b4a4_rgba8_cs", 16},
    {kGbgr8ToRgb8, "texture_load_gbgr8_rgb8_cs", 8},
    {kBgrg8ToRgb8, "texture_load_bgrg8_rgb8_cs", 8},
    {kR10G11B11ToRgba16, "texture_load_r10g11b11_rgba16_cs", 8},
    {kR11G11B10ToRgba16, "texture_load_r11g11b10_rgba16_cs", 8},
    {kDxt1ToRgba8, "texture_load_dxt1_rgba8_cs", 4},
    {kDxt3ToRgba8, "texture_load_dxt3_rgba8_cs", 2},
    {kDxt5ToRgba8, "texture_load_dxt5_rgba8_cs", 2},
    {kDxnToRg8, "texture_load_dxn_rg8_cs", 2},
    {kDxt3aToR8, "texture_load_dxt3a_cs", 4},
    {kDxt5aToR8, "texture_load_dxt5a_r8_cs", 4},
    {kCtx1ToRg8, "texture_load_ctx1_cs", 4},
    {kDepthUnorm, "texture_load_depth_unorm_cs", 8},
    {kDepthFloat, "texture_load_depth_float_cs", 8},
};

}  // namespace

std::span<const LoadShader> LoadShaders() {
  return kLoadShaders;
}

const LoadShader& LoadShaderOf(LoadKind kind) {
  // The enum's values have gaps, so the row is searched for, not indexed. A kind without a row
  // would dereference the end of the table.
  return *std::ranges::find(kLoadShaders, kind, &LoadShader::kind);
}

}  // namespace kestrane
