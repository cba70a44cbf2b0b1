// What the host must provide to a translated shader: the descriptor bindings and the layout of the
// constant blocks.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

struct DescriptorSlot {
  uint32_t set;
  uint32_t binding;
};

// Storage buffers. Shared memory is an array of SharedMemoryBindingCount() buffers when that is
// more than one; the EDRAM exists only on the interlock path.
inline constexpr DescriptorSlot kSharedMemorySlot = {0, 0};
inline constexpr DescriptorSlot kEdramSlot = {0, 1};
// Uniform buffers. A stage's float constants are those that it reads, packed in ascending order
// (ConstantUsage); a stage that reads none does not declare the block.
inline constexpr DescriptorSlot kSystemConstantsSlot = {1, 0};
inline constexpr DescriptorSlot kVertexFloatConstantsSlot = {1, 1};
inline constexpr DescriptorSlot kPixelFloatConstantsSlot = {1, 2};
inline constexpr DescriptorSlot kBoolLoopConstantsSlot = {1, 3};
inline constexpr DescriptorSlot kFetchConstantsSlot = {1, 4};
// Each holds the stage's images from binding 0, then its samplers, as SpirvShader lists them.
inline constexpr uint32_t kVertexTextureSet = 2;
inline constexpr uint32_t kPixelTextureSet = 3;

// Into how many equal, consecutive ranges guest memory is split to fit the host's limit.
constexpr uint32_t SharedMemoryBindingCount(uint32_t max_storage_buffer_range) {
  if (max_storage_buffer_range >= xenos::kPhysicalMemorySize) return 1;
  return max_storage_buffer_range >= xenos::kPhysicalMemorySize / 2 ? 2 : 4;
}

// The bits of XeSystemConstants::flags.
struct SystemFlag {
  // Plain vertex shaders, on a host without full 32-bit indices: read the index from memory.
  static constexpr uint32_t kIndexFromMemory = 1u << 0;
  // Point quads, rectangle quads and export compute: read the index from memory, and its size.
  static constexpr uint32_t kExpandedIndexFromMemory = 1u << 1;
  static constexpr uint32_t kExpandedIndex32Bit = 1u << 2;

  static constexpr uint32_t kComputeResetIndexCheck = 1u << 3;
  static constexpr uint32_t kComputeNoIndexLoad = 1u << 4;
  static constexpr uint32_t kComputeIndexInR1 = 1u << 5;
  static constexpr uint32_t kComputeTrianglePatches = 1u << 6;
  static constexpr uint32_t kComputeQuadPatches = 1u << 7;

  static constexpr uint32_t kPositionXyTimesW = 1u << 8;
  static constexpr uint32_t kPositionZTimesW = 1u << 9;
  static constexpr uint32_t kPositionWAsWritten = 1u << 10;  // Else the shader wrote 1 / W.

  static constexpr uint32_t kParamGenBackFaceSign = 1u << 11;
  static constexpr uint32_t kParamGenNegativeZ = 1u << 12;

  static constexpr uint32_t kMsaaSamplesLog2Shift = 13;
  static constexpr uint32_t kMsaaSamplesLog2 = 0b11u << kMsaaSamplesLog2Shift;
  // Passes if less, if equal, if greater. All three set switch the test off.
  static constexpr uint32_t kAlphaTestFunctionShift = 16;
  static constexpr uint32_t kAlphaTestFunction = 0b111u << kAlphaTestFunctionShift;
  // One bit for each colour target.
  static constexpr uint32_t kColorTargetGammaShift = 19;
  static constexpr uint32_t kColorTargetGamma = 0b1111u << kColorTargetGammaShift;

  // The interlock path only.
  static constexpr uint32_t kEdramDepthFloat24 = 1u << 15;
  static constexpr uint32_t kEdramDepthStencil = 1u << 23;
  static constexpr uint32_t kEdramDepthPassIfLess = 1u << 24;
  static constexpr uint32_t kEdramDepthPassIfEqual = 1u << 25;
  static constexpr uint32_t kEdramDepthPassIfGreater = 1u << 26;
  static constexpr uint32_t kEdramDepthWrite = 1u << 27;
  static constexpr uint32_t kEdramStencilTest = 1u << 28;
  static constexpr uint32_t kEdramDepthStencilEarlyWrite = 1u << 29;
};

// The bits of an element of XeSystemConstants::edram_rt_format_flags.
struct EdramFormatFlag {
  static constexpr uint32_t kFormat = 0xF;  // The console's colour format.
  static constexpr uint32_t k64Bit = 1u << 4;
  static constexpr uint32_t kClampColor = 1u << 5;
  static constexpr uint32_t kClampAlpha = 1u << 6;
};

// The draw state that shaders read at run time. This is not std140: the device needs
// scalarBlockLayout.
struct XeSystemConstants {
  using Float2 = std::array<float, 2>;
  using Float3 = std::array<float, 3>;
  using Float4 = std::array<float, 4>;

  uint32_t flags;
  uint32_t vertex_index_load_address;  // In bytes, for shaders that read the index themselves.
  uint32_t vertex_index_endian;
  uint32_t line_loop_closing_index;  // The host index that reads as index 0.
  int32_t vertex_base_index;
  uint32_t vertex_index_reset;
  uint32_t compute_memexport_vertex_count;
  std::array<Float4, kMaxUserClipPlanes> user_clip_planes;

  Float3 ndc_scale;
  float point_vertex_diameter_min;
  Float3 ndc_offset;
  float point_vertex_diameter_max;
  Float2 point_constant_diameter;
  Float2 point_screen_diameter_to_ndc_radius;

  // Bit n: texture n is stored at the render scale.
  uint32_t textures_resolution_scaled;
  // Four textures to a word; two bits for each component: unsigned, signed, biased, gamma.
  std::array<uint32_t, 8> texture_swizzled_signs;
  // Two textures to a word, at bits 0 and 12; three bits for each component: x, y, z, w, 0, 1.
  std::array<uint32_t, 16> texture_swizzles;

  float alpha_test_reference;
  // 0 is off. Else the 2-bit dither of pixel (x, y) of a quad is at bit 2 * x + 4 * y.
  uint32_t alpha_to_mask;
  uint32_t edram_32bpp_tile_pitch_dwords_scaled;
  uint32_t edram_depth_base_dwords_scaled;
  Float4 color_exp_bias;  // A factor for each colour target.

  float edram_poly_offset_front_scale;
  float edram_poly_offset_back_scale;
  float edram_poly_offset_front_offset;
  float edram_poly_offset_back_offset;
  // {reference, read mask and write mask by byte; function, fail, pass and depth-fail by 3 bits}
  std::array<uint32_t, 2> edram_stencil_front;
  std::array<uint32_t, 2> edram_stencil_back;
  std::array<uint32_t, 4> edram_rt_base_dwords_scaled;
  std::array<uint32_t, 4> edram_rt_format_flags;
  std::array<uint32_t, 4> edram_rt_blend_factors_ops;
  std::array<uint32_t, 8> edram_rt_keep_mask;  // Two words for each target.
  std::array<Float4, 4> edram_rt_clamp;        // {colour min, alpha min, colour max, alpha max}
  Float4 edram_blend_constant;

  uint32_t vertex_index_min;
  uint32_t vertex_index_max;
  Float2 tessellation_factor_range;  // For the host's own tessellation stages.

  // Read only by shaders translated with render_scale_in_constants.
  Float4 texture_resolution_scale;  // {x, y, 1 / x, 1 / y}
  Float2 pixel_position_scale_reciprocal;
};
static_assert(offsetof(XeSystemConstants, ndc_scale) == 124);
static_assert(offsetof(XeSystemConstants, textures_resolution_scaled) == 172);
static_assert(offsetof(XeSystemConstants, alpha_test_reference) == 272);
static_assert(offsetof(XeSystemConstants, vertex_index_min) == 496);
static_assert(sizeof(XeSystemConstants) == 536);

// The guest's constant registers, word for word.
struct XeBoolLoopConstants {
  std::array<uint32_t, 8> bool_constants;
  std::array<uint32_t, 32> loop_constants;  // By byte: count, first index, signed step.
};

struct XeFetchConstants {
  std::array<uint32_t, xenos::kTextureFetchConstantCount * xenos::kTextureFetchConstantWords>
      fetch_constants;
};

}  // namespace qor::graphics
