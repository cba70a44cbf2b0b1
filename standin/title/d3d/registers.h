// The console GPU's register numbers, and the fields of the registers that have several, as the
// title's D3D library writes them. The title brings its own, as a game's code does: it sees nothing
// of the program that hosts it.
//
//   if (registers.Get<reg::DepthControl>().depth_enable) ...
//   const float reference = registers.Get<float>(reg::RB_ALPHA_REF);
//
// Fields are listed from bit 0 up. The gaps have names so that a value survives being copied.
// Name the type before the braces: GCC 12 refuses a bare list for enumeration bit-fields.

#pragma once

#include <bit>
#include <cstdint>

#include "standin/title/d3d/xenos.h"

namespace sample::gpu::reg {

enum Index : uint32_t {
#define SAMPLE_REGISTER(number, name, type) name = number,
#include "standin/title/d3d/register_table.inc"
#undef SAMPLE_REGISTER

  // The first register of each numbered family.
  PA_CL_UCP_0_X = 0x2388,
  SHADER_CONSTANT_000_X = 0x4000,
  SHADER_CONSTANT_256_X = 0x4400,  // Where the pixel shader's constants usually start.
  SHADER_CONSTANT_FETCH_00_0 = 0x4800,
  SHADER_CONSTANT_BOOL_000_031 = 0x4900,
  SHADER_CONSTANT_LOOP_00 = 0x4908,
  SHADER_CONSTANT_FLUSH_FETCH_0 = 0x5000,
};

inline constexpr uint32_t kCount = 0x5003;

// By colour target; neither set is contiguous.
inline constexpr Index kColorInfo[xenos::kColorTargetCount] = {RB_COLOR_INFO, RB_COLOR1_INFO,
                                                               RB_COLOR2_INFO, RB_COLOR3_INFO};
inline constexpr Index kBlendControl[xenos::kColorTargetCount] = {
    RB_BLENDCONTROL0, RB_BLENDCONTROL1, RB_BLENDCONTROL2, RB_BLENDCONTROL3};

// The word that holds a register's fields.
template <typename Fields>
constexpr uint32_t ToWord(Fields fields) {
  return std::bit_cast<uint32_t>(fields);
}

struct SurfaceInfo {
  static constexpr Index kIndex = RB_SURFACE_INFO;
  uint32_t pitch : 14 = 0;
  uint32_t unused_14 : 2 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t unused_18 : 14 = 0;
};

// Also the other registers of kColorInfo.
struct ColorInfo {
  static constexpr Index kIndex = RB_COLOR_INFO;
  uint32_t base : 12 = 0;
  uint32_t unused_12 : 4 = 0;
  xenos::ColorTargetFormat format : 4 = {};
  int32_t exp_bias : 6 = 0;
  uint32_t unused_26 : 6 = 0;
};

struct DepthInfo {
  static constexpr Index kIndex = RB_DEPTH_INFO;
  uint32_t base : 12 = 0;
  uint32_t unused_12 : 4 = 0;
  xenos::DepthTargetFormat format : 1 = {};
  uint32_t unused_17 : 15 = 0;
};

// PA_SC_SCREEN_SCISSOR_TL and PA_SC_SCREEN_SCISSOR_BR.
struct ScreenScissor {
  int32_t x : 15 = 0;
  uint32_t unused_15 : 1 = 0;
  int32_t y : 15 = 0;
  uint32_t unused_31 : 1 = 0;
};

struct WindowOffset {
  static constexpr Index kIndex = PA_SC_WINDOW_OFFSET;
  int32_t x : 15 = 0;
  uint32_t unused_15 : 1 = 0;
  int32_t y : 15 = 0;
  uint32_t unused_31 : 1 = 0;
};

// PA_SC_WINDOW_SCISSOR_TL and PA_SC_WINDOW_SCISSOR_BR; only the first has the flag.
struct WindowScissor {
  uint32_t x : 14 = 0;
  uint32_t unused_14 : 2 = 0;
  uint32_t y : 14 = 0;
  uint32_t unused_30 : 1 = 0;
  uint32_t window_offset_disable : 1 = 0;
};

struct ResetIndex {
  static constexpr Index kIndex = VGT_MULTI_PRIM_IB_RESET_INDX;
  uint32_t index : 24 = 0;
  uint32_t unused_24 : 8 = 0;
};

// Also RB_STENCILREFMASK_BF.
struct StencilRefMask {
  static constexpr Index kIndex = RB_STENCILREFMASK;
  uint32_t reference : 8 = 0;
  uint32_t read_mask : 8 = 0;
  uint32_t write_mask : 8 = 0;
  uint32_t unused_24 : 8 = 0;
};

struct ProgramControl {
  static constexpr Index kIndex = SQ_PROGRAM_CNTL;
  uint32_t vs_highest_register : 6 = 0;
  uint32_t unused_6 : 2 = 0;
  uint32_t ps_highest_register : 6 = 0;
  uint32_t unused_14 : 4 = 0;
  uint32_t param_gen : 1 = 0;
  uint32_t unused_19 : 1 = 0;
  uint32_t vs_export_count : 4 = 0;
  xenos::VertexExportMode vs_export_mode : 3 = {};
  uint32_t unused_27 : 5 = 0;
};

struct ContextMisc {
  static constexpr Index kIndex = SQ_CONTEXT_MISC;
  uint32_t unused_0 : 2 = 0;
  xenos::SampleControl sample_control : 2 = {};
  uint32_t unused_4 : 4 = 0;
  uint32_t param_gen_position : 8 = 0;
  uint32_t unused_16 : 16 = 0;
};

// One bit for each interpolator in both fields.
struct InterpolatorControl {
  static constexpr Index kIndex = SQ_INTERPOLATOR_CNTL;
  uint32_t flat_shaded : 16 = 0;
  uint32_t sampling_pattern : 16 = 0;
};

struct DmaSize {
  static constexpr Index kIndex = VGT_DMA_SIZE;
  uint32_t index_count : 24 = 0;
  uint32_t unused_24 : 6 = 0;
  xenos::Endian endian : 2 = {};
};

struct DrawInitiator {
  static constexpr Index kIndex = VGT_DRAW_INITIATOR;
  xenos::PrimitiveType primitive_type : 6 = {};
  xenos::SourceSelect source : 2 = {};
  uint32_t major_mode : 2 = 0;
  uint32_t unused_10 : 1 = 0;
  xenos::IndexFormat index_format : 1 = {};
  uint32_t unused_12 : 4 = 0;
  uint32_t index_count : 16 = 0;
};

struct DepthControl {
  static constexpr Index kIndex = RB_DEPTHCONTROL;
  uint32_t stencil_enable : 1 = 0;
  uint32_t depth_enable : 1 = 0;
  uint32_t depth_write : 1 = 0;
  uint32_t unused_3 : 1 = 0;
  xenos::CompareFunction depth_function : 3 = {};
  uint32_t backface_enable : 1 = 0;
  xenos::CompareFunction stencil_function : 3 = {};
  xenos::StencilOp stencil_fail : 3 = {};
  xenos::StencilOp stencil_pass : 3 = {};
  xenos::StencilOp stencil_depth_fail : 3 = {};
  xenos::CompareFunction back_stencil_function : 3 = {};
  xenos::StencilOp back_stencil_fail : 3 = {};
  xenos::StencilOp back_stencil_pass : 3 = {};
  xenos::StencilOp back_stencil_depth_fail : 3 = {};
};

// Also the other registers of kBlendControl.
struct BlendControl {
  static constexpr Index kIndex = RB_BLENDCONTROL0;
  xenos::BlendFactor color_src : 5 = {};
  xenos::BlendOp color_op : 3 = {};
  xenos::BlendFactor color_dst : 5 = {};
  uint32_t unused_13 : 3 = 0;
  xenos::BlendFactor alpha_src : 5 = {};
  xenos::BlendOp alpha_op : 3 = {};
  xenos::BlendFactor alpha_dst : 5 = {};
  uint32_t unused_29 : 3 = 0;
};

struct ColorControl {
  static constexpr Index kIndex = RB_COLORCONTROL;
  xenos::CompareFunction alpha_function : 3 = {};
  uint32_t alpha_test_enable : 1 = 0;
  uint32_t alpha_to_mask_enable : 1 = 0;
  uint32_t unused_5 : 19 = 0;
  uint32_t alpha_to_mask_offsets : 8 = 0;
};

// With `d3d_clip_space` depth runs from 0 to w, without it from -w to w.
struct ClipControl {
  static constexpr Index kIndex = PA_CL_CLIP_CNTL;
  uint32_t user_planes : 6 = 0;
  uint32_t unused_6 : 8 = 0;
  uint32_t user_plane_mode : 2 = 0;
  uint32_t clip_disable : 1 = 0;
  uint32_t user_planes_cull_only : 1 = 0;
  uint32_t unused_18 : 1 = 0;
  uint32_t d3d_clip_space : 1 = 0;
  uint32_t unused_20 : 12 = 0;
};

struct RasterMode {
  static constexpr Index kIndex = PA_SU_SC_MODE_CNTL;
  uint32_t cull_front : 1 = 0;
  uint32_t cull_back : 1 = 0;
  uint32_t front_is_clockwise : 1 = 0;
  xenos::PolygonMode polygon_mode : 2 = {};
  xenos::PolygonType front_type : 3 = {};
  xenos::PolygonType back_type : 3 = {};
  uint32_t front_offset_enable : 1 = 0;
  uint32_t back_offset_enable : 1 = 0;
  uint32_t point_line_offset_enable : 1 = 0;
  uint32_t unused_14 : 2 = 0;
  uint32_t vertex_window_offset_enable : 1 = 0;
  uint32_t unused_17 : 4 = 0;
  uint32_t primitive_reset_enable : 1 = 0;
  uint32_t unused_22 : 10 = 0;
};

struct ViewportControl {
  static constexpr Index kIndex = PA_CL_VTE_CNTL;
  uint32_t x_scale_enable : 1 = 0;
  uint32_t x_offset_enable : 1 = 0;
  uint32_t y_scale_enable : 1 = 0;
  uint32_t y_offset_enable : 1 = 0;
  uint32_t z_scale_enable : 1 = 0;
  uint32_t z_offset_enable : 1 = 0;
  uint32_t unused_6 : 2 = 0;
  uint32_t xy_divided_by_w : 1 = 0;
  uint32_t z_divided_by_w : 1 = 0;
  uint32_t w_not_reciprocal : 1 = 0;
  uint32_t unused_11 : 21 = 0;
};

struct ModeControl {
  static constexpr Index kIndex = RB_MODECONTROL;
  xenos::EdramMode edram_mode : 3 = {};
  uint32_t unused_3 : 29 = 0;
};

// Diameters in eighths of a pixel.
struct PointSize {
  static constexpr Index kIndex = PA_SU_POINT_SIZE;
  uint32_t height : 16 = 0;
  uint32_t width : 16 = 0;
};

// Diameters in eighths of a pixel.
struct PointMinMax {
  static constexpr Index kIndex = PA_SU_POINT_MINMAX;
  uint32_t min_size : 16 = 0;
  uint32_t max_size : 16 = 0;
};

struct OutputPathControl {
  static constexpr Index kIndex = VGT_OUTPUT_PATH_CNTL;
  xenos::OutputPath path : 2 = {};
  uint32_t unused_2 : 30 = 0;
};

struct TessellationControl {
  static constexpr Index kIndex = VGT_HOS_CNTL;
  xenos::TessellationMode mode : 2 = {};
  uint32_t unused_2 : 30 = 0;
};

struct VertexControl {
  static constexpr Index kIndex = PA_SU_VTX_CNTL;
  xenos::PixelCenter pixel_center : 1 = {};
  uint32_t unused_1 : 31 = 0;
};

// SQ_VS_CONST and SQ_PS_CONST: the float constant that is a shader's constant 0.
struct ConstantBase {
  uint32_t base : 9 = 0;
  uint32_t unused_9 : 23 = 0;
};

struct CopyControl {
  static constexpr Index kIndex = RB_COPY_CONTROL;
  uint32_t color_source : 2 = 0;
  uint32_t copy_depth : 1 = 0;
  uint32_t unused_3 : 1 = 0;
  xenos::CopySampleSelect sample_select : 3 = {};
  uint32_t unused_7 : 1 = 0;
  uint32_t color_clear : 1 = 0;
  uint32_t depth_clear : 1 = 0;
  uint32_t unused_10 : 10 = 0;
  xenos::CopyCommand command : 2 = {};
  uint32_t unused_22 : 10 = 0;
};

// In texels.
struct CopyDestPitch {
  static constexpr Index kIndex = RB_COPY_DEST_PITCH;
  uint32_t pitch : 14 = 0;
  uint32_t unused_14 : 2 = 0;
  uint32_t height : 14 = 0;
  uint32_t unused_30 : 2 = 0;
};

struct CopyDestInfo {
  static constexpr Index kIndex = RB_COPY_DEST_INFO;
  uint32_t endian : 3 = 0;
  uint32_t is_array : 1 = 0;
  uint32_t slice : 3 = 0;
  xenos::TextureFormat format : 6 = {};
  uint32_t unused_13 : 3 = 0;
  int32_t exp_bias : 6 = 0;
  uint32_t unused_22 : 2 = 0;
  uint32_t swap_red_blue : 1 = 0;
  uint32_t unused_25 : 7 = 0;
};

}  // namespace sample::gpu::reg
