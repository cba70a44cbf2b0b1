/*
 * Fills the block of constants that translated shaders read, from the guest's registers and the
 * host's viewport and scales. FillSystemConstants clears the flags and lets each helper add its
 * own bits, while FillTextureConstants updates the per-texture fields separately and reports
 * whether they changed. TextureFields describes how those fields are packed, and RelevantBits uses
 * the same description to tell which bits of a word belong to the textures a shader uses.
 */
#include "kestrane/src/renderer/draw/system_constants.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "kestrane/src/renderer/draw/draw_rules.h"
#include "kestrane/src/renderer/draw/set_bits.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;
using qor::graphics::HostVertexKind;
using qor::graphics::IndexSource;
using qor::graphics::RegisterFile;
using qor::graphics::SystemFlag;
using xenos::CompareFunction;

// An array of the block that has a field for each fetch constant, several to a word.
struct TextureFields {
  uint32_t first_dword;
  uint32_t per_word;
  uint32_t bits;

  // For the swizzles, with two fields of 12 bits to a word, slot 5 is in word 5 / 2 = 2 at shift
  // 12, and its mask is 0xFFF000.
  constexpr uint32_t Word(uint32_t slot) const { return slot / per_word; }
  constexpr uint32_t Shift(uint32_t slot) const { return slot % per_word * bits; }
  constexpr uint32_t Mask(uint32_t slot) const { return ((1u << bits) - 1) << Shift(slot); }

  // Returns the bits that changed.
  uint32_t Set(std::span<uint32_t> words, uint32_t slot, uint32_t value) const {
    // The value is not masked, so it must fit the field; a larger one would damage the next
    // slot's.
    uint32_t& word = words[Word(slot)];
    const uint32_t before = word;
    word = (before & ~Mask(slot)) | value << Shift(slot);
    return word ^ before;
  }
};

// Offsets are in bytes, hence the division by 4 to get the dword index that RelevantBits compares
// with.
constexpr TextureFields kScaled = {offsetof(XeSystemConstants, textures_resolution_scaled) / 4, 32,
                                   1};
constexpr TextureFields kSigns = {offsetof(XeSystemConstants, texture_swizzled_signs) / 4, 4, 8};
constexpr TextureFields kSwizzles = {offsetof(XeSystemConstants, texture_swizzles) / 4, 2, 12};

void FillIndices(const SystemConstantInputs& inputs, XeSystemConstants& constants) {
  const RegisterFile& registers = inputs.registers;
  const qor::graphics::ProcessedDraw& primitive = inputs.primitive;
  // Cleared first, since the register's value is taken over just when the reset check below is
  // turned on.
  constants.vertex_index_reset = 0;
  if (primitive.index_source != IndexSource::kNone &&
      primitive.index_source != IndexSource::kBuiltinAuto) {
    constants.flags |= SystemFlag::kExpandedIndexFromMemory;
    constants.vertex_index_load_address = primitive.guest_index_base;
    if (registers.Get<reg::DrawInitiator>().index_format == xenos::IndexFormat::k32Bit) {
      constants.flags |= SystemFlag::kExpandedIndex32Bit;
    }
    // The restarts between expanded quads are the host's, not the guest's.
    if (primitive.primitive_reset && primitive.vertex_kind != HostVertexKind::kPointQuads &&
        primitive.vertex_kind != HostVertexKind::kRectangleQuads) {
      constants.flags |= SystemFlag::kComputeResetIndexCheck;
      constants.vertex_index_reset = registers.Get<reg::ResetIndex>().index;
    }
  }
  constants.vertex_index_endian = static_cast<uint32_t>(primitive.index_endian);
  constants.line_loop_closing_index = primitive.line_loop_closing_index;
  constants.vertex_base_index = registers.Get<int32_t>(reg::VGT_INDX_OFFSET);
  constants.vertex_index_min = registers[reg::VGT_MIN_VTX_INDX];
  constants.vertex_index_max = registers[reg::VGT_MAX_VTX_INDX];
  // The registers hold the factor less one: 0 and 14 become a range of 1 to 15.
  constants.tessellation_factor_range = {registers.Get<float>(reg::VGT_HOS_MIN_TESS_LEVEL) + 1,
                                         registers.Get<float>(reg::VGT_HOS_MAX_TESS_LEVEL) + 1};
}

void FillRasterizer(const SystemConstantInputs& inputs, XeSystemConstants& constants) {
  const auto transform = inputs.registers.Get<reg::ViewportControl>();
  if (transform.xy_divided_by_w) constants.flags |= SystemFlag::kPositionXyTimesW;
  if (transform.z_divided_by_w) constants.flags |= SystemFlag::kPositionZTimesW;
  if (transform.w_not_reciprocal) constants.flags |= SystemFlag::kPositionWAsWritten;
  if (inputs.polygonal) constants.flags |= SystemFlag::kParamGenBackFaceSign;
  if (DrawsLines(inputs.registers)) constants.flags |= SystemFlag::kParamGenNegativeZ;
  constants.ndc_scale = inputs.viewport.ndc_scale;
  constants.ndc_offset = inputs.viewport.ndc_offset;

  const auto [scale_x, scale_y] = inputs.render_scale;
  // Shaders get the reciprocals as well, so a scale of 2 also gives 0.5. Neither scale may be 0.
  constants.texture_resolution_scale = {scale_x, scale_y, 1 / scale_x, 1 / scale_y};
  constants.pixel_position_scale_reciprocal = {1 / inputs.target_scale.x,
                                               1 / inputs.target_scale.y};
}

void FillPointSprites(const SystemConstantInputs& inputs, XeSystemConstants& constants) {
  constexpr float kPixelsPerUnit = 0.125f;
  const auto limits = inputs.registers.Get<reg::PointMinMax>();
  const auto size = inputs.registers.Get<reg::PointSize>();
  // A register size of 64 becomes a diameter of 8 pixels.
  constants.point_vertex_diameter_min = limits.min_size * kPixelsPerUnit;
  constants.point_vertex_diameter_max = limits.max_size * kPixelsPerUnit;
  constants.point_constant_diameter = {size.width * kPixelsPerUnit, size.height * kPixelsPerUnit};
  // NDC is 2 wide, so a diameter of d pixels is 2d / width there and its radius d / width. In a
  // viewport of 1280, 8 pixels give 0.00625. The max keeps an empty viewport from dividing by 0.
  constants.point_screen_diameter_to_ndc_radius = {1.0f / std::max(inputs.viewport.width, 1u),
                                                   1.0f / std::max(inputs.viewport.height, 1u)};
}

void FillAlpha(const SystemConstantInputs& inputs, XeSystemConstants& constants) {
  constexpr float kHalfCovered = 0.5f;
  constexpr uint32_t kAlphaToMaskOn = 0x100;  // The dither offsets may all be 0.

  const auto control = inputs.registers.Get<reg::ColorControl>();
  CompareFunction function =
      control.alpha_test_enable ? control.alpha_function : CompareFunction::kAlways;
  float reference = inputs.registers.Get<float>(reg::RB_ALPHA_REF);
  // A pixel that would have covered few samples must not hide what is drawn behind it later.
  if (inputs.blended_by_alpha && inputs.writes_depth) {
    if (function == CompareFunction::kAlways) {
      function = CompareFunction::kGreaterEqual;
      reference = kHalfCovered;
    } else if (function == CompareFunction::kGreater ||
               function == CompareFunction::kGreaterEqual) {
      reference = std::max(kHalfCovered, reference);
    }
  }
  constants.flags |= static_cast<uint32_t>(function) << SystemFlag::kAlphaTestFunctionShift;
  constants.alpha_test_reference = reference;
  // Blending by alpha takes the place of the dither, so the two are never on together.
  const bool dithered = control.alpha_to_mask_enable && !inputs.blended_by_alpha;
  constants.alpha_to_mask = dithered ? control.alpha_to_mask_offsets | kAlphaToMaskOn : 0;
}

// Writes the exponent field of a float directly, with sign and mantissa 0: for -1 it is 126 << 23,
// or 0x3F000000, which is 0.5. The result is a normal power of two for exponents from -126 to 127.
float PowerOfTwo(int32_t exponent) {
  constexpr int32_t kExponentBias = 127;
  constexpr int32_t kMantissaBits = 23;
  return std::bit_cast<float>((exponent + kExponentBias) << kMantissaBits);
}

void FillTargetFormats(const RegisterFile& registers, XeSystemConstants& constants) {
  for (uint32_t i = 0; i < xenos::kColorTargetCount; ++i) {
    const auto info = registers.Get<reg::ColorInfo>(reg::kColorInfo[i]);
    if (info.format == xenos::ColorTargetFormat::k_8_8_8_8_GAMMA) {
      // Each color target has its own flag, in consecutive bits from the shift on.
      constants.flags |= 1u << (SystemFlag::kColorTargetGammaShift + i);
    }
    constants.color_exp_bias[i] = PowerOfTwo(info.exp_bias);
  }
  if (registers.Get<reg::DepthInfo>().format == xenos::DepthTargetFormat::kD24FS8) {
    constants.flags |= SystemFlag::kEdramDepthFloat24;
  }
}

}  // namespace

// The helpers add to the flags with OR, so the clearing has to come before them or bits of the
// last draw would remain. Fields that a helper does not write keep their earlier values, as the
// point sizes do when no points are drawn.
void FillSystemConstants(const SystemConstantInputs& inputs, XeSystemConstants& constants) {
  // The sample count among the flags stays at one, as every host target has.
  constants.flags = 0;
  FillIndices(inputs, constants);
  FillRasterizer(inputs, constants);
  if (DrawsPoints(inputs.registers)) FillPointSprites(inputs, constants);
  FillAlpha(inputs, constants);
  FillTargetFormats(inputs.registers, constants);
}

// The readings are packed in the order of the set bits: with a mask of 0b1010, the first is for
// slot 1 and the second for slot 3. There must be at least as many readings as set bits. Signs and
// swizzles of slots outside the mask keep what earlier draws left.
bool FillTextureConstants(std::span<const DrawBindings::Reading> readings, uint32_t fetch_mask,
                          Scale render_scale, XeSystemConstants& constants) {
  const bool scaled = render_scale != Scale{};
  uint32_t resolution_scaled = 0;
  uint32_t changed = 0;
  size_t next = 0;
  ForEachSetBit(fetch_mask, [&](uint32_t slot) {
    const DrawBindings::Reading& reading = readings[next++];
    changed |= kSigns.Set(constants.texture_swizzled_signs, slot, reading.signs);
    changed |= kSwizzles.Set(constants.texture_swizzles, slot, reading.swizzle);
    if (scaled && reading.resolution_scaled) resolution_scaled |= 1u << slot;
  });
  // The exchange returns the old word, and XOR with the new one leaves the bits that differ. This
  // word is built anew, so slots outside the mask become 0.
  changed |=
      std::exchange(constants.textures_resolution_scaled, resolution_scaled) ^ resolution_scaled;
  return changed != 0;
}

// Swizzle word 2 holds slots 4 and 5; if the mask has just slot 4, the answer is 0xFFF. A texture
// word that no used slot shares gives 0, so its changes count for nothing.
uint32_t RelevantBits(uint32_t dword, uint32_t fetch_mask) {
  for (const TextureFields& fields : {kScaled, kSigns, kSwizzles}) {
    // A dword before the array wraps around to a very large number, so the one comparison below
    // rejects both sides.
    const uint32_t word = dword - fields.first_dword;
    if (word >= xenos::kTextureFetchConstantCount / fields.per_word) continue;
    uint32_t bits = 0;
    ForEachSetBit(fetch_mask, [&](uint32_t slot) {
      if (fields.Word(slot) == word) bits |= fields.Mask(slot);
    });
    return bits;
  }
  // Words outside the texture arrays matter in full.
  return ~0u;
}

}  // namespace kestrane
