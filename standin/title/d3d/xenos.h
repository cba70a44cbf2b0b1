// The vocabulary of the console GPU ("Xenos"): its enumerations, byte-swap modes, swizzles and
// fetch constants. Every number here is the hardware's and appears in guest data. The title's own,
// beside its register layouts (registers.h).

#pragma once

#include <cstdint>
#include <cstring>

namespace sample::gpu::xenos {

inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;
inline constexpr uint32_t kPhysicalAddressMask = kPhysicalMemorySize - 1;
// Fetch constants give addresses in pages of this size.
inline constexpr uint32_t kPageShift = 12;
inline constexpr uint32_t kPageSize = 1u << kPageShift;

inline constexpr uint32_t kColorTargetCount = 4;
inline constexpr uint32_t kFloatConstantCount = 512;
inline constexpr uint32_t kBoolConstantCount = 256;
inline constexpr uint32_t kLoopConstantCount = 32;
// Texture and vertex fetch constants are two views of the same 192 registers.
inline constexpr uint32_t kTextureFetchConstantCount = 32;
inline constexpr uint32_t kTextureFetchConstantWords = 6;
inline constexpr uint32_t kVertexFetchConstantCount = 96;
inline constexpr uint32_t kVertexFetchConstantWords = 2;
inline constexpr uint32_t kMaxTextureLevels = 14;
inline constexpr uint32_t kCubeFaceCount = 6;

// The embedded frame memory is addressed in tiles of 80 x 16 samples.
inline constexpr uint32_t kEdramTileWidth = 80;
inline constexpr uint32_t kEdramTileHeight = 16;
inline constexpr uint32_t kEdramTileCount = 2048;

enum class ShaderType : uint32_t { kVertex, kPixel };

enum class Endian : uint32_t {
  kNone,
  k8in16,   // Bytes exchanged within each half.
  k8in32,   // All four bytes reversed.
  k16in32,  // Halves exchanged.
};

// Applies a swap mode. Every mode is its own inverse.
constexpr uint32_t Swap(uint32_t value, Endian endian) {
  const auto swap_bytes = [](uint32_t v) { return (v << 8 & 0xFF00FF00) | (v >> 8 & 0x00FF00FF); };
  const auto swap_halves = [](uint32_t v) { return v << 16 | v >> 16; };
  switch (endian) {
    case Endian::k8in16:
      return swap_bytes(value);
    case Endian::k8in32:
      return swap_halves(swap_bytes(value));
    case Endian::k16in32:
      return swap_halves(value);
    default:
      return value;
  }
}

// Primitives.

enum class PrimitiveType : uint32_t {
  kNone = 0,
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleFan = 5,
  kTriangleStrip = 6,
  kTriangleWithFlags = 7,
  kRectangleList = 8,
  kLineLoop = 12,
  kQuadList = 13,
  kQuadStrip = 14,
  kPolygon = 15,
  // From here on a type selects the explicit major mode by itself. The patch types have this
  // meaning only on the tessellation output path.
  kLinePatch = 16,
  kTrianglePatch = 17,
  kQuadPatch = 18,
  k2DLineStrip = 21,
  k2DTriangleStrip = 22,
};

enum class SourceSelect : uint32_t { kMemory, kImmediate, kAutomatic };
enum class IndexFormat : uint32_t { k16Bit, k32Bit };
enum class OutputPath : uint32_t { kVertexReuse, kTessellation, kPassThrough };
enum class TessellationMode : uint32_t { kDiscrete, kContinuous, kAdaptive };

constexpr uint32_t IndexSize(IndexFormat format) {
  return format == IndexFormat::k32Bit ? 4 : 2;
}

// Rasteriser and output state.

enum class EdramMode : uint32_t { kNoOperation = 0, kColorDepth = 4, kDepthOnly = 5, kCopy = 6 };
enum class MsaaSamples : uint32_t { k1X, k2X, k4X };
enum class PolygonMode : uint32_t { kDisabled, kDual };
enum class PolygonType : uint32_t { kPoints, kLines, kTriangles };
enum class PixelCenter : uint32_t { kInteger, kHalf };
enum class SampleControl : uint32_t { kCentroidsOnly, kCentersOnly, kCentroidsAndCenters };
// The only mode that matters to a host: it exports no position, so it produces no pixels.
enum class VertexExportMode : uint32_t { kPosition = 0, kMultipass = 7 };

enum class CompareFunction : uint32_t {
  kNever,
  kLess,
  kEqual,
  kLessEqual,
  kGreater,
  kNotEqual,
  kGreaterEqual,
  kAlways,
};

enum class StencilOp : uint32_t {
  kKeep,
  kZero,
  kReplace,
  kIncrementClamp,
  kDecrementClamp,
  kInvert,
  kIncrementWrap,
  kDecrementWrap,
};

enum class BlendFactor : uint32_t {
  kZero = 0,
  kOne = 1,
  kSrcColor = 4,
  kOneMinusSrcColor = 5,
  kSrcAlpha = 6,
  kOneMinusSrcAlpha = 7,
  kDstColor = 8,
  kOneMinusDstColor = 9,
  kDstAlpha = 10,
  kOneMinusDstAlpha = 11,
  kConstantColor = 12,
  kOneMinusConstantColor = 13,
  kConstantAlpha = 14,
  kOneMinusConstantAlpha = 15,
  kSrcAlphaSaturate = 16,
};

enum class BlendOp : uint32_t { kAdd, kSubtract, kMin, kMax, kReverseSubtract };

enum class ColorTargetFormat : uint32_t {
  k_8_8_8_8 = 0,
  k_8_8_8_8_GAMMA = 1,
  k_2_10_10_10 = 2,
  k_2_10_10_10_FLOAT = 3,
  k_16_16 = 4,
  k_16_16_16_16 = 5,
  k_16_16_FLOAT = 6,
  k_16_16_16_16_FLOAT = 7,
  k_2_10_10_10_AS_10_10_10_10 = 10,
  k_2_10_10_10_FLOAT_AS_16_16_16_16 = 12,
  k_32_FLOAT = 14,
  k_32_32_FLOAT = 15,
};

enum class DepthTargetFormat : uint32_t { kD24S8, kD24FS8 };

// 0 for the numbers that name no format.
constexpr uint32_t ComponentCount(ColorTargetFormat format) {
  constexpr uint8_t kCounts[16] = {4, 4, 4, 4, 2, 4, 2, 4, 0, 0, 4, 0, 4, 0, 1, 2};
  return kCounts[static_cast<uint32_t>(format) & 15];
}

constexpr bool Is64Bpp(ColorTargetFormat format) {
  return format == ColorTargetFormat::k_16_16_16_16 ||
         format == ColorTargetFormat::k_16_16_16_16_FLOAT ||
         format == ColorTargetFormat::k_32_32_FLOAT;
}

// Resolves.

enum class CopyCommand : uint32_t { kRaw, kConvert, kConstantOne, kNull };
// One sample, or the average of several.
enum class CopySampleSelect : uint32_t { k0, k1, k2, k3, k01, k23, k0123 };

// Textures.

enum class TextureFormat : uint32_t {
  k_1_REVERSE = 0,
  k_1 = 1,
  k_8 = 2,
  k_1_5_5_5 = 3,
  k_5_6_5 = 4,
  k_6_5_5 = 5,
  k_8_8_8_8 = 6,
  k_2_10_10_10 = 7,
  k_8_A = 8,
  k_8_B = 9,
  k_8_8 = 10,
  k_Cr_Y1_Cb_Y0_REP = 11,
  k_Y1_Cr_Y0_Cb_REP = 12,
  k_16_16_EDRAM = 13,
  k_8_8_8_8_A = 14,
  k_4_4_4_4 = 15,
  k_10_11_11 = 16,
  k_11_11_10 = 17,
  k_DXT1 = 18,
  k_DXT2_3 = 19,
  k_DXT4_5 = 20,
  k_16_16_16_16_EDRAM = 21,
  k_24_8 = 22,
  k_24_8_FLOAT = 23,
  k_16 = 24,
  k_16_16 = 25,
  k_16_16_16_16 = 26,
  k_16_EXPAND = 27,
  k_16_16_EXPAND = 28,
  k_16_16_16_16_EXPAND = 29,
  k_16_FLOAT = 30,
  k_16_16_FLOAT = 31,
  k_16_16_16_16_FLOAT = 32,
  k_32 = 33,
  k_32_32 = 34,
  k_32_32_32_32 = 35,
  k_32_FLOAT = 36,
  k_32_32_FLOAT = 37,
  k_32_32_32_32_FLOAT = 38,
  k_32_AS_8 = 39,
  k_32_AS_8_8 = 40,
  k_16_MPEG = 41,
  k_16_16_MPEG = 42,
  k_8_INTERLACED = 43,
  k_32_AS_8_INTERLACED = 44,
  k_32_AS_8_8_INTERLACED = 45,
  k_16_INTERLACED = 46,
  k_16_MPEG_INTERLACED = 47,
  k_16_16_MPEG_INTERLACED = 48,
  k_DXN = 49,
  k_8_8_8_8_AS_16_16_16_16 = 50,
  k_DXT1_AS_16_16_16_16 = 51,
  k_DXT2_3_AS_16_16_16_16 = 52,
  k_DXT4_5_AS_16_16_16_16 = 53,
  k_2_10_10_10_AS_16_16_16_16 = 54,
  k_10_11_11_AS_16_16_16_16 = 55,
  k_11_11_10_AS_16_16_16_16 = 56,
  k_32_32_32_FLOAT = 57,
  k_DXT3A = 58,
  k_DXT5A = 59,
  k_CTX1 = 60,
  k_DXT3A_AS_1_1_1_1 = 61,
  k_8_8_8_8_GAMMA_EDRAM = 62,
  k_2_10_10_10_FLOAT_EDRAM = 63,
};
inline constexpr uint32_t kTextureFormatCount = 64;

enum class VertexFormat : uint32_t {
  kUndefined = 0,
  k_8_8_8_8 = 6,
  k_2_10_10_10 = 7,
  k_10_11_11 = 16,
  k_11_11_10 = 17,
  k_16_16 = 25,
  k_16_16_16_16 = 26,
  k_16_16_FLOAT = 31,
  k_16_16_16_16_FLOAT = 32,
  k_32 = 33,
  k_32_32 = 34,
  k_32_32_32_32 = 35,
  k_32_FLOAT = 36,
  k_32_32_FLOAT = 37,
  k_32_32_32_32_FLOAT = 38,
  k_32_32_32_FLOAT = 57,
};

enum class TextureDimension : uint32_t { k1D, k2D, k3D, kCube };
enum class TextureSign : uint32_t { kUnsigned, kSigned, kUnsignedBiased, kGamma };
enum class TextureFilter : uint32_t { kPoint, kLinear, kBaseMap, kUseFetchConstant };
enum class BorderColor : uint32_t { kBlack, kWhite, kYuvBlack, kYuvBlackReversed };

enum class AnisoFilter : uint32_t {
  kDisabled = 0,
  kMax1To1 = 1,
  kMax2To1 = 2,
  kMax4To1 = 3,
  kMax8To1 = 4,
  kMax16To1 = 5,
  kUseFetchConstant = 7,
};

enum class ClampMode : uint32_t {
  kRepeat,
  kMirroredRepeat,
  kClampToEdge,
  kMirrorClampToEdge,
  kClampToHalfway,
  kMirrorClampToHalfway,
  kClampToBorder,
  kMirrorClampToBorder,
};

// A swizzle is four 3-bit selectors, x in the lowest bits.
enum SwizzleSource : uint32_t { kSwizzleX, kSwizzleY, kSwizzleZ, kSwizzleW, kSwizzle0, kSwizzle1 };

constexpr uint32_t MakeSwizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  return x | y << 3 | z << 6 | w << 9;
}

constexpr uint32_t SwizzleSelector(uint32_t swizzle, uint32_t component) {
  return swizzle >> 3 * component & 7;
}

inline constexpr uint32_t kSwizzleIdentity =
    MakeSwizzle(kSwizzleX, kSwizzleY, kSwizzleZ, kSwizzleW);
inline constexpr uint32_t kSwizzleZeros = MakeSwizzle(kSwizzle0, kSwizzle0, kSwizzle0, kSwizzle0);

// Signs travel as four 2-bit TextureSign values, x in the lowest bits.
inline constexpr uint32_t kAllSigned = 0x55;

constexpr TextureSign ComponentSign(uint32_t signs, uint32_t component) {
  return static_cast<TextureSign>(signs >> 2 * component & 3);
}

// Fetch constants, in host byte order. RegisterFile hands them out; std::bit_cast turns them into
// words and back.

enum class FetchConstantType : uint32_t { kInvalidTexture, kInvalidVertex, kTexture, kVertex };

struct VertexFetchConstant {
  FetchConstantType type : 2 = {};
  uint32_t address_words : 30 = 0;

  Endian endian : 2 = {};
  uint32_t size_words : 24 = 0;
  uint32_t unused : 6 = 0;

  constexpr uint32_t Address() const { return uint32_t{address_words} << 2; }
  constexpr uint32_t SizeBytes() const { return uint32_t{size_words} << 2; }
};
static_assert(sizeof(VertexFetchConstant) == kVertexFetchConstantWords * 4);

struct TextureFetchConstant {
  FetchConstantType type : 2 = {};
  uint32_t signs : 8 = 0;
  ClampMode clamp_x : 3 = {};
  ClampMode clamp_y : 3 = {};
  ClampMode clamp_z : 3 = {};
  uint32_t unused_0 : 3 = 0;
  uint32_t pitch : 9 = 0;  // In units of 32 texels.
  uint32_t tiled : 1 = 0;

  TextureFormat format : 6 = {};
  Endian endian : 2 = {};
  uint32_t unused_1 : 2 = 0;
  uint32_t stacked : 1 = 0;  // A 2D texture with several slices.
  uint32_t unused_2 : 1 = 0;
  uint32_t base_page : 17 = 0;
  uint32_t base_view : 3 = 0;  // The address bits above physical memory.

  // Its layout depends on the dimension; texture_util::FetchSizeAndMips decodes it.
  uint32_t size = 0;

  uint32_t integer_format : 1 = 0;
  uint32_t swizzle : 12 = 0;
  int32_t exp_adjust : 6 = 0;
  TextureFilter mag_filter : 2 = {};
  TextureFilter min_filter : 2 = {};
  TextureFilter mip_filter : 2 = {};
  AnisoFilter aniso_filter : 3 = {};
  uint32_t unused_3 : 4 = 0;

  uint32_t volume_mag_linear : 1 = 0;
  uint32_t volume_min_linear : 1 = 0;
  uint32_t lowest_level : 4 = 0;
  uint32_t highest_level : 4 = 0;
  uint32_t unused_4 : 2 = 0;
  int32_t lod_bias : 10 = 0;  // In units of 1/32.
  uint32_t unused_5 : 10 = 0;

  BorderColor border_color : 2 = {};
  uint32_t unused_6 : 7 = 0;
  TextureDimension dimension : 2 = {};
  uint32_t packed_mips : 1 = 0;
  uint32_t mip_page : 17 = 0;
  uint32_t mip_view : 3 = 0;

  // Physical addresses.
  constexpr uint32_t BaseAddress() const { return uint32_t{base_page} << kPageShift; }
  constexpr uint32_t MipAddress() const { return uint32_t{mip_page} << kPageShift; }

  // By its words: a field by field comparison costs a draw several times as much.
  bool operator==(const TextureFetchConstant& other) const {
    return std::memcmp(this, &other, sizeof other) == 0;
  }
};
static_assert(sizeof(TextureFetchConstant) == kTextureFetchConstantWords * 4);

}  // namespace sample::gpu::xenos
