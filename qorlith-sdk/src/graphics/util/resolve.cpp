/*
 * Works out what a guest resolve copies or clears: the pixel region, its place in EDRAM and the
 * guest memory that it lands in. GetResolveInfo runs the steps in a fixed order, as each fills
 * fields of ResolveInfo that a later one reads: DescribeSource sets the EDRAM formats,
 * DestinationInfo uses them to settle the target format, and PlaceDestination needs that format
 * for the addresses. A copy command or region that can't be handled is logged and gives nothing.
 * EdramTileSpan and CorrectSampleSelect work from their arguments alone.
 */
#include "qorlith-sdk/src/graphics/util/resolve.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "qorlith-sdk/src/base/log.h"
#include "qor/math.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/conversions.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/texture_tiling.h"
#include "qorlith-sdk/src/graphics/util/draw.h"
#include "qorlith-sdk/src/graphics/util/untested_format.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace qor::graphics::draw_util {
namespace {

using texture_util::kTileSize;
using xenos::ColorTargetFormat;
using xenos::CopySampleSelect;
using xenos::MsaaSamples;
using xenos::TextureFormat;

// Eleven bits of height, in units of eight.
constexpr uint32_t kMaxResolveHeight = 16376;

// Three corners of the rectangle, as x and y floats.
using Vertices = std::array<uint32_t, 6>;

// The pixels start <= p < end along one axis.
struct Span {
  uint32_t start;
  uint32_t end;
};

// In surface pixels, before any scaling to samples. The ends are kept at multiples of
// kResolveAlignment, so that later divisions by it leave no remainder.
struct Region {
  Span x;
  Span y;
};

// A pixel is 1 x 1, 1 x 2 or 2 x 2 samples.
uint32_t SampleColumnsLog2(MsaaSamples samples) {
  return samples >= MsaaSamples::k4X;
}
uint32_t SampleRowsLog2(MsaaSamples samples) {
  return samples >= MsaaSamples::k2X;
}

bool HasIntegerPixelCentres(const RegisterFile& registers) {
  return registers.Get<reg::VertexControl>().pixel_center == xenos::PixelCenter::kInteger;
}

std::optional<Vertices> ReadVertices(const RegisterFile& registers, const memory::Memory& memory) {
  const xenos::VertexFetchConstant fetch = registers.VertexFetch(0);
  // The buffer must hold exactly three corners of two floats, 24 bytes, because the copy below
  // fills a Vertices of that size.
  if (fetch.type != xenos::FetchConstantType::kVertex || fetch.SizeBytes() != sizeof(Vertices)) {
    QOR_GPU_LOG_ERROR("Unsupported resolve vertex buffer format");
    return std::nullopt;
  }
  const MemoryRange range{fetch.Address() & xenos::kPhysicalAddressMask, fetch.SizeBytes()};
  // The bounds check has to come before memcpy, which reads the whole range straight from the
  // host's view of guest memory.
  if (!range.InPhysicalMemory()) {
    QOR_GPU_LOG_ERROR("Resolve vertex buffer at 0x{:08X} is out of the physical memory bounds",
                      range.start);
    return std::nullopt;
  }
  Vertices vertices;
  std::memcpy(vertices.data(), guest::PhysicalHost(memory, range.start), range.length);
  for (uint32_t& word : vertices) word = xenos::Swap(word, fetch.endian);
  return vertices;
}

// The pixels whose centres the rectangle covers, cut to the scissor and aligned outwards.
Region Rasterize(const RegisterFile& registers, const Vertices& vertices) {
  // Centres at whole coordinates are moved to the .5 positions that the rounding below assumes.
  const float half_pixel = HasIntegerPixelCentres(registers) ? 0.5f : 0.0f;
  const auto axis = [&](size_t component, int32_t window_offset, int32_t lowest, int32_t size) {
    const auto edge = [&](size_t vertex) {
      const float position = std::bit_cast<float>(vertices[vertex * 2 + component]) + half_pixel;
      // The fixed-point position has 8 fractional bits, so a centre lies at 128. Adding 127 before
      // the shift finds the first pixel whose centre is at or beyond the edge: 128 gives pixel 0,
      // 129 gives pixel 1. The same rounding on the far edge makes the end exclusive.
      const int32_t pixel = ((FloatToD3D11Fixed16p8(position) + 127) >> 8) + window_offset;
      return static_cast<uint32_t>(std::clamp(pixel, lowest, lowest + size));
    };
    // Three corners of an upright rectangle include both extremes of each axis, whichever corner
    // is left out and whatever their order. With an alignment of 8, 13 to 17 becomes 8 to 24, so
    // the region can go past the scissor.
    const auto [start, end] = std::minmax({edge(0), edge(1), edge(2)});
    return Span{AlignDown(start, kResolveAlignment), AlignUp(end, kResolveAlignment)};
  };
  const reg::WindowOffset window = VertexWindowOffset(registers);
  // The pitch is left out of the scissor so that CutToSurface still sees, and logs, a region that
  // goes past it.
  const PixelRect scissor = ScissorRect(registers, /*clamp_to_surface_pitch=*/false);
  return {axis(0, window.x, scissor.left, scissor.width),
          axis(1, window.y, scissor.top, scissor.height)};
}

// False when nothing is left.
bool CutToSurface(Region& region, reg::SurfaceInfo surface) {
  auto& [x, y] = region;
  // Rounded down so that a cut leaves x.end aligned: a pitch of 1284 counts as 1280.
  const uint32_t pitch = AlignDown<uint32_t>(surface.pitch, kResolveAlignment);
  if (x.end > pitch) {
    QOR_GPU_LOG_ERROR("Resolve region {} <= x < {} is outside the surface pitch {}", x.start, x.end,
                      pitch);
    // The start is cut as well, so a region wholly beyond the pitch becomes empty and is turned
    // down below.
    x = {std::min(x.start, pitch), pitch};
  }
  if (y.end - y.start > kMaxResolveHeight) {
    QOR_GPU_LOG_ERROR("Resolve region {} <= y < {} is taller than {}", y.start, y.end,
                      kMaxResolveHeight);
    y.end = y.start + kMaxResolveHeight;
  }
  if (x.end > x.start && y.end > y.start) return true;
  QOR_GPU_LOG_ERROR("Resolve region is empty");
  return false;
}

std::optional<Region> FindRegion(const RegisterFile& registers, const memory::Memory& memory) {
  const std::optional<Vertices> vertices = ReadVertices(registers, memory);
  if (!vertices) return std::nullopt;
  const auto surface = registers.Get<reg::SurfaceInfo>();
  // Has to be turned down before DescribeSource, whose sample shifts would treat a higher count
  // like 4X.
  if (surface.msaa_samples > MsaaSamples::k4X) {
    QOR_GPU_LOG_ERROR("{}x MSAA requested by the guest in a resolve, Xenos only supports up to 4x",
                      1u << static_cast<uint32_t>(surface.msaa_samples));
    return std::nullopt;
  }
  Region region = Rasterize(registers, *vertices);
  return CutToSurface(region, surface) ? std::optional(region) : std::nullopt;
}

// The guest's own choice stays in copy_control; the corrected one that this returns is stored in
// dest_coordinate_info.
CopySampleSelect ChooseSamples(reg::CopyControl control, MsaaSamples samples) {
  const CopySampleSelect select =
      CorrectSampleSelect(control.sample_select, samples, control.copy_depth);
  if (select != control.sample_select) {
    QOR_GPU_LOG_WARN("Incorrect resolve sample selected for {}-sample {}: {}, treating like {}",
                     1u << static_cast<uint32_t>(samples), control.copy_depth ? "depth" : "color",
                     static_cast<uint32_t>(control.sample_select), static_cast<uint32_t>(select));
  }
  return select;
}

void DescribeSource(const RegisterFile& registers, const Region& region,
                    const ResolveOptions& options, ResolveInfo& info) {
  const auto surface = registers.Get<reg::SurfaceInfo>();
  const uint32_t columns_log2 = SampleColumnsLog2(surface.msaa_samples);
  const uint32_t rows_log2 = SampleRowsLog2(surface.msaa_samples);
  // EDRAM tiles are measured in samples, so the start is converted first. Whole tiles then go into
  // base_tile, and what remains within a tile is turned back into pixels for the offsets.
  const uint32_t sample_x = region.x.start << columns_log2;
  const uint32_t sample_y = region.y.start << rows_log2;
  info.coordinate_info = {
      .x_offset_div_8 = (sample_x % xenos::kEdramTileWidth >> columns_log2) / kResolveAlignment,
      .y_offset_div_8 = (sample_y % xenos::kEdramTileHeight >> rows_log2) / kResolveAlignment,
      .width_div_8 = (region.x.end - region.x.start) / kResolveAlignment,
      .scale_x = options.scale_x,
      .scale_y = options.scale_y};
  info.height_div_8 = (region.y.end - region.y.start) / kResolveAlignment;

  const uint32_t pitch_tiles =
      DivideUp(uint32_t{surface.pitch} << columns_log2, xenos::kEdramTileWidth);
  const uint32_t tile_offset =
      sample_y / xenos::kEdramTileHeight * pitch_tiles + sample_x / xenos::kEdramTileWidth;
  const bool fill = std::max(options.scale_x, options.scale_y) > 1 &&
                    HasIntegerPixelCentres(registers) &&
                    ResolveResolutionScaleFillHalfPixelOffsetFlag() && HalfPixelOffsetFlag();
  // A 64-bit sample takes the room of two 32-bit ones side by side, so pitch and offset double
  // while the base, already a tile number, does not: a pitch of 16 and an offset of 35 become 32
  // and 70. The modulo wraps a start beyond the end of EDRAM.
  const auto describe = [&](uint32_t base, auto format, bool is_depth, bool is_64bpp) {
    return ResolveEdramInfo{
        .pitch_tiles = pitch_tiles << is_64bpp,
        .msaa_samples = surface.msaa_samples,
        .is_depth = is_depth,
        .base_tile = (base + (tile_offset << is_64bpp)) % xenos::kEdramTileCount,
        .format = static_cast<uint32_t>(format),
        .is_64bpp = is_64bpp,
        .fill_half_pixel_offset = fill};
  };
  // A color copy can also clear depth, in which case both descriptions are filled. A depth copy
  // leaves the color one untouched.
  if (info.copy_control.copy_depth || info.copy_control.depth_clear) {
    const auto depth = registers.Get<reg::DepthInfo>();
    info.depth_base = depth.base % xenos::kEdramTileCount;
    info.depth_edram_info = describe(depth.base, depth.format, true, false);
  }
  if (!info.copy_control.copy_depth) {
    const auto color =
        registers.Get<reg::ColorInfo>(reg::kColorInfo[info.copy_control.color_source]);
    info.color_base = color.base % xenos::kEdramTileCount;
    info.color_edram_info = describe(color.base, color.format, false, xenos::Is64Bpp(color.format));
  }
}

reg::CopyDestInfo DestinationInfo(const RegisterFile& registers, const ResolveInfo& info,
                                  const ResolveOptions& options) {
  auto dest = registers.Get<reg::CopyDestInfo>();
  // A depth copy disregards the register's format, bias and swap; its format follows that of the
  // depth buffer.
  if (info.copy_control.copy_depth) {
    const bool is_float =
        registers.Get<reg::DepthInfo>().format == xenos::DepthTargetFormat::kD24FS8;
    dest.format = is_float ? TextureFormat::k_24_8_FLOAT : TextureFormat::k_24_8;
    dest.exp_bias = 0;
    dest.swap_red_blue = 0;
    return dest;
  }
  WarnIfUntestedFormat("Resolving", dest.format);
  // Filled by this point, since DescribeSource has run and the depth case has returned.
  const auto source = static_cast<ColorTargetFormat>(info.color_edram_info.format);
  if ((source == ColorTargetFormat::k_16_16 && options.truncated_16_16) ||
      (source == ColorTargetFormat::k_16_16_16_16 && options.truncated_16_16_16_16)) {
    // Makes up the factor of 32 that the host's range lacks.
    constexpr int32_t kRangeLog2 = 5;
    constexpr int32_t kMaxBias = 31;
    // Five steps of exponent make the factor 2^5 = 32. The cap can swallow part of it: a bias of
    // 28 becomes 31, not 33.
    dest.exp_bias = std::min(dest.exp_bias + kRangeLog2, kMaxBias);
  }
  return dest;
}

void PlaceDestination(const RegisterFile& registers, const Region& region, ResolveInfo& info) {
  const auto size = registers.Get<reg::CopyDestPitch>();
  const uint32_t address = registers[reg::RB_COPY_DEST_BASE];
  ResolveDestCoordinateInfo& coordinates = info.dest_coordinate_info;
  coordinates.pitch_div_32 = DivideUp<uint32_t>(size.pitch, kTileSize);
  coordinates.height_div_32 = DivideUp<uint32_t>(size.height, kTileSize);
  // Both begin at the register's address. Below, dest_base moves to the tiling block that holds
  // the region's corner, and extent_start to the beginning of the range that may be modified.
  info.dest_base = info.extent_start = address;

  const GuestFormatInfo& format = GuestFormatInfo::Get(info.dest_info.format);
  // Depth copies are let through because DestinationInfo chose their format itself. For a color
  // copy turned down here, both addresses stay at the register's value and GetResolveInfo still
  // returns its result.
  if (!info.copy_control.copy_depth && format.kind != GuestFormatInfo::Kind::kResolvable) {
    QOR_GPU_LOG_ERROR("Tried to resolve to format {}, which is not a ColorFormat", format.name);
    return;
  }
  const uint32_t texel_log2 = format.BytesPerBlockLog2();
  const bool is_array = info.dest_info.is_array;
  const auto offset_of = [&](uint32_t x, uint32_t y, uint32_t z) {
    return is_array ? texture_util::TiledOffset3D(x, y, z, size.pitch, size.height, texel_log2)
                    : texture_util::TiledOffset2D(x, y, size.pitch, texel_log2);
  };

  // The tiling pattern of small texels repeats only after several tiles.
  constexpr uint32_t kLargestBlock = 128;
  // In 2D this is 128 for 1-byte texels, 64 for 2-byte ones and 32 for larger ones; in 3D it is 64
  // for 1-byte texels, else 32. With 1-byte texels in 2D, x = 200 splits into a block at 128 and
  // an offset of 72, stored as 9.
  const uint32_t block_width = std::max(kLargestBlock >> (texel_log2 + is_array), kTileSize);
  const uint32_t block_height = is_array ? kTileSize : block_width;
  const auto& [x, y] = region;
  coordinates.x_offset_div_8 = x.start % block_width / kResolveAlignment;
  coordinates.y_offset_div_8 = y.start % block_height / kResolveAlignment;
  info.dest_base += offset_of(AlignDown(x.start, block_width), AlignDown(y.start, block_height), 0);

  const uint32_t slice = info.dest_info.slice;
  const uint32_t first = offset_of(AlignDown(x.start, kTileSize), AlignDown(y.start, kTileSize),
                                   slice % texture_util::kTileDepth);
  // The far edges are exclusive, hence slice + 1.
  const uint64_t end = is_array ? texture_util::TiledExtent3D(x.end, y.end, slice + 1, size.pitch,
                                                              size.height, texel_log2)
                                : texture_util::TiledExtent2D(x.end, y.end, size.pitch, texel_log2);
  // The length counts from extent_start, not from the register's address, so the offset of the
  // first tile is taken off the end.
  info.extent_start += first;
  info.extent_length = static_cast<uint32_t>(end - first);
}

std::string_view SourceFormatName(const ResolveInfo& info) {
  if (info.copy_control.copy_depth) {
    return DepthTargetFormatName(
        static_cast<xenos::DepthTargetFormat>(info.depth_edram_info.format));
  }
  return ColorTargetFormatName(static_cast<ColorTargetFormat>(info.color_edram_info.format));
}

}  // namespace

std::optional<ResolveInfo> GetResolveInfo(const RegisterFile& registers,
                                          const memory::Memory& memory,
                                          const ResolveOptions& options) {
  ResolveInfo info;
  info.copy_control = registers.Get<reg::CopyControl>();
  if (info.copy_control.command > xenos::CopyCommand::kConvert) {
    QOR_GPU_LOG_ERROR("Unsupported resolve copy command {}. {}",
                      static_cast<uint32_t>(info.copy_control.command), kReportRequest);
    return std::nullopt;
  }
  const std::optional<Region> region = FindRegion(registers, memory);
  if (!region) return std::nullopt;

  info.dest_coordinate_info.sample_select =
      ChooseSamples(info.copy_control, registers.Get<reg::SurfaceInfo>().msaa_samples);
  DescribeSource(registers, *region, options, info);
  info.dest_info = DestinationInfo(registers, info, options);
  PlaceDestination(registers, *region, info);
  // The clear values are handed on as raw register words, whether or not a clear is asked for.
  info.depth_clear = registers[reg::RB_DEPTH_CLEAR];
  info.color_clear = registers[reg::RB_COLOR_CLEAR];
  info.color_clear_low = registers[reg::RB_COLOR_CLEAR_LO];

  QOR_GPU_LOG_TRACE(
      "Resolve: {},{} <= x,y < {},{}, {} -> {} at 0x{:08X} (potentially modified memory range "
      "0x{:08X} to 0x{:08X})",
      region->x.start, region->y.start, region->x.end, region->y.end, SourceFormatName(info),
      GuestFormatInfo::Get(info.dest_info.format).name, registers[reg::RB_COPY_DEST_BASE],
      info.extent_start, info.extent_start + info.extent_length);
  return info;
}

TileSpan EdramTileSpan(ResolveEdramInfo edram, ResolveCoordinateInfo coordinates,
                       uint32_t height_div_8) {
  // In 32-bit samples.
  const uint32_t x_unit = kResolveAlignment
                          << (SampleColumnsLog2(edram.msaa_samples) + edram.is_64bpp);
  const uint32_t y_unit = kResolveAlignment << SampleRowsLog2(edram.msaa_samples);
  const uint32_t x = coordinates.x_offset_div_8;
  const uint32_t y = coordinates.y_offset_div_8;
  // The offsets from DescribeSource stay within one tile's width of samples, but 64-bit samples
  // spread that over two tiles, so the first column can be 1. With 4X and 64 bits, x_unit is 8 <<
  // 2 = 32.
  const uint32_t first_column = x * x_unit / xenos::kEdramTileWidth;
  const uint32_t first_row = y * y_unit / xenos::kEdramTileHeight;
  // The far edge is rounded up and the near one down, so a tile touched in part counts as a whole
  // one.
  return {edram.base_tile + first_row * edram.pitch_tiles + first_column,
          DivideUp((x + coordinates.width_div_8) * x_unit, xenos::kEdramTileWidth) - first_column,
          DivideUp((y + height_div_8) * y_unit, xenos::kEdramTileHeight) - first_row};
}

CopySampleSelect CorrectSampleSelect(CopySampleSelect select, MsaaSamples samples, bool depth) {
  using enum CopySampleSelect;
  if (samples == MsaaSamples::k1X) return k0;
  if (samples == MsaaSamples::k2X) {
    // From k01 on, the choices combine samples. Depth takes a single sample instead, here the
    // first.
    if (select >= k01) return depth ? k0 : k01;
    // With two samples there is no 2 or 3, so they fold onto 0 and 1.
    return select == k0 || select == k2 ? k0 : k1;
  }
  // For depth, k23 keeps the first sample of its pair; k01, k0123 and values beyond them become
  // k0.
  if (depth && select >= k01) return select == k23 ? k2 : k0;
  // A register value past the last choice becomes k0123.
  return std::min(select, k0123);
}

}  // namespace qor::graphics::draw_util
