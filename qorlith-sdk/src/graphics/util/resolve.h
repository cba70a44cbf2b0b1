// A resolve, as the registers describe it. On the console it is the draw of one rectangle with the
// EDRAM in copy mode; GetResolveInfo works out the EDRAM tiles it reads and the guest memory it
// writes. The packed words are the constants of the copy compute shaders.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace qor::graphics::draw_util {

// A resolve's edges are multiples of this many pixels.
inline constexpr uint32_t kResolveAlignment = 8;

struct ResolveEdramInfo {
  uint32_t pitch_tiles : 10 = 0;
  xenos::MsaaSamples msaa_samples : 2 = {};
  uint32_t is_depth : 1 = 0;
  uint32_t base_tile : 11 = 0;  // Holds the rectangle's top left corner.
  uint32_t format : 4 = 0;      // A ColorTargetFormat or a DepthTargetFormat.
  uint32_t is_64bpp : 1 = 0;
  uint32_t fill_half_pixel_offset : 1 = 0;
  uint32_t unused : 2 = 0;
};

struct ResolveCoordinateInfo {
  // Within the first tile.
  uint32_t x_offset_div_8 : 4 = 0;
  uint32_t y_offset_div_8 : 1 = 0;
  uint32_t width_div_8 : 11 = 0;
  uint32_t scale_x : 3 = 0;
  uint32_t scale_y : 3 = 0;
  uint32_t unused : 10 = 0;
};

struct ResolveDestCoordinateInfo {
  uint32_t pitch_div_32 : 10 = 0;
  uint32_t height_div_32 : 10 = 0;
  // Within the block at ResolveInfo::dest_base.
  uint32_t x_offset_div_8 : 4 = 0;
  uint32_t y_offset_div_8 : 4 = 0;
  xenos::CopySampleSelect sample_select : 3 = {};
  uint32_t unused : 1 = 0;
};

// The fast ones copy samples as they are; the full ones average and convert them.
enum class ResolveCopyShader : uint32_t {
  kFast32bpp1x2xMsaa,
  kFast32bpp4xMsaa,
  kFast64bpp1x2xMsaa,
  kFast64bpp4xMsaa,
  kFull8bpp,
  kFull16bpp,
  kFull32bpp,
  kFull64bpp,
  kFull128bpp,
  kNone,
};

struct ResolveCopyShaderInfo {
  std::string_view name;
  // The pixels that one group covers.
  uint32_t group_width_log2;
  uint32_t group_height_log2;
};

// Not for ResolveCopyShader::kNone.
const ResolveCopyShaderInfo& DescribeCopyShader(ResolveCopyShader shader);

struct ResolveCopyDispatch {
  struct Constants {
    ResolveEdramInfo edram_info;
    ResolveCoordinateInfo coordinate_info;
    reg::CopyDestInfo dest_info;
    ResolveDestCoordinateInfo dest_coordinate_info;
    uint32_t dest_base = 0;
  };

  ResolveCopyShader shader = ResolveCopyShader::kNone;
  Constants constants;
  uint32_t group_count_x = 0;
  uint32_t group_count_y = 0;
};

struct ResolveInfo {
  // The shader is kNone, with a log line and no groups, for a destination that none can write.
  ResolveCopyDispatch GetCopyShader(uint32_t scale_x, uint32_t scale_y) const;

  reg::CopyControl copy_control;
  ResolveEdramInfo depth_edram_info;  // Zero unless depth is copied or cleared.
  ResolveEdramInfo color_edram_info;  // Zero when depth is copied.
  uint32_t depth_base = 0;
  uint32_t color_base = 0;
  ResolveCoordinateInfo coordinate_info;
  uint32_t height_div_8 = 0;
  reg::CopyDestInfo dest_info;
  ResolveDestCoordinateInfo dest_coordinate_info;
  uint32_t dest_base = 0;
  // The guest memory that the copy may modify.
  uint32_t extent_start = 0;
  uint32_t extent_length = 0;
  uint32_t depth_clear = 0;
  uint32_t color_clear = 0;
  uint32_t color_clear_low = 0;
};

struct ResolveOptions {
  uint32_t scale_x = 1;
  uint32_t scale_y = 1;
  // The host keeps these target formats as -1..1 rather than the console's -32..32.
  bool truncated_16_16 = false;
  bool truncated_16_16_16_16 = false;
};

// Nothing, with a log line, for a resolve that is empty or cannot be described.
std::optional<ResolveInfo> GetResolveInfo(const RegisterFile& registers,
                                          const memory::Memory& memory,
                                          const ResolveOptions& options);

struct TileSpan {
  uint32_t first_tile = 0;
  uint32_t tiles_per_row = 0;
  uint32_t rows = 0;

  bool operator==(const TileSpan&) const = default;
};

// The EDRAM tiles that a resolve reads.
TileSpan EdramTileSpan(ResolveEdramInfo edram, ResolveCoordinateInfo coordinates,
                       uint32_t height_div_8);

// The nearest choice that the surface has. Depth is never averaged.
xenos::CopySampleSelect CorrectSampleSelect(xenos::CopySampleSelect select,
                                            xenos::MsaaSamples samples, bool depth);

}  // namespace qor::graphics::draw_util
