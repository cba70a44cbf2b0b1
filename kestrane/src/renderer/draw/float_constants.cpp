/*
 * Gathers the constant registers that a shader reads into one dense block, then overwrites in that
 * block the values that a profile entry ties to the size of a resolved texture. SetCorrections
 * takes the profile's lists and notes which shader kinds they concern, so that Pack can leave out
 * the correction for the others. A correction goes ahead only after TextureOf has matched the
 * entry to the shader and the raw registers hold the values that the entry implies. The register
 * file is only read, so each Pack starts again from the game's own values.
 */
#include "kestrane/src/renderer/draw/float_constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;
using qor::graphics::ConstantUsage;
using qor::graphics::kStageFloatConstantCount;

constexpr uint32_t kComponents = 4;
constexpr uint32_t kBitmapWordBits = 64;
constexpr uint32_t kMaxOffsetConstants = 8;

bool IsVertex(const FloatConstants::Shader& shader) {
  return shader.type() == qor::graphics::ShaderKind::kVertex;
}

const char* StageName(const FloatConstants::Shader& shader) {
  return IsVertex(shader) ? "vertex" : "pixel";
}

// Constant 70 is bit 6 of word 1. The range is checked first because a profile entry may name a
// constant past the end of the bitmap.
bool Reads(const ConstantUsage& usage, uint64_t constant) {
  return constant < kStageFloatConstantCount &&
         (usage.float_bitmap[constant / kBitmapWordBits] >> constant % kBitmapWordBits & 1);
}

// For 1280x720 this is {1280, 720, 0.00078125, 0.00138889}.
FloatConstant SizeConstant(float width, float height) {
  return {width, height, 1 / width, 1 / height};
}

// The tolerance is relative, so a reciprocal near 0.0008 is held to the same precision as a width
// of 1280, which may be off by about 0.0128. It suits positive expected values only.
bool AlmostEqual(float value, float expected) {
  constexpr float kTolerance = 0.00001f;
  return std::abs(value - expected) <= expected * kTolerance;
}

// Zero counts as whole. The limit lets 8 texels pass and 9 fail; the slack grows with the value
// but is at least 0.001 texels, so 1.0005 passes and 1.5 does not.
bool IsFewWholeTexels(float texels) {
  constexpr float kMaxTexels = 8.5f;
  constexpr float kTolerance = 0.001f;
  return std::abs(texels) <= kMaxTexels &&
         std::abs(texels - std::round(texels)) <= std::max(std::abs(texels), 1.0f) * kTolerance;
}

// Which components are horizontal is not known, so each may be whole in either direction. In a
// 1280x720 texture 1/1280 passes as one texel of the width, while 1.5/1280 fails, being 1.5 texels
// of the width and 0.84 of the height. A block of zeros is refused, as it shows nothing about
// texels.
bool AreTexelOffsets(std::span<const float> values, const ResolveKey& texture) {
  const auto is_offset = [&](float value) {
    return IsFewWholeTexels(value * texture.width) || IsFewWholeTexels(value * texture.height);
  };
  return std::ranges::all_of(values, is_offset) &&
         std::ranges::any_of(values, [](float value) { return value != 0; });
}

}  // namespace

void FloatConstants::SetCorrections(const Profile& profile) {
  // The spans view the profile's lists without copying them, so the lists must stay alive and in
  // place until the next call or the end of this object.
  texture_sizes_ = profile.texture_size_constants;
  texel_offsets_ = profile.texel_offset_constants;
  corrected_kinds_ = 0;
  for (const auto& entry : texture_sizes_) corrected_kinds_ |= KindBit(entry.shader);
  for (const auto& entry : texel_offsets_) corrected_kinds_ |= KindBit(entry.shader);
}

// With runs of c4-c5 and c10, `packed` receives c4, c5 and c10 at 0, 1 and 2; it must have room
// for the sum of the runs. The correction comes last because it replaces values that the copy has
// put there.
void FloatConstants::Pack(const Shader& shader, FloatConstant* packed) {
  const uint32_t* const words = Words(shader, 0);
  FloatConstant* next = packed;
  for (const ConstantUsage::FloatRun run : shader.analysis().constants.float_runs) {
    std::memcpy(next, words + run.first * kComponents, run.count * sizeof(FloatConstant));
    next += run.count;
  }
  const auto kind = IsVertex(shader) ? Profile::ShaderKind::kVertex : Profile::ShaderKind::kPixel;
  if (corrected_kinds_ & KindBit(kind)) Correct(shader, packed);
}

// An entry that does not apply lets the next one try, and the first that changes something ends
// its list. Both lists can apply to one shader; the offsets go second, so theirs is the value that
// stays where the two overlap.
void FloatConstants::Correct(const Shader& shader, FloatConstant* packed) {
  const auto apply_first = [&](const auto& entries) {
    for (const auto& entry : entries) {
      if (Correct(shader, entry, packed)) return;
    }
  };
  apply_first(texture_sizes_);
  if (!texel_offsets_.empty() && cvars::kestrane_texel_offset_constants()) {
    apply_first(texel_offsets_);
  }
}

// Leaves `registers[i]` as the number of the constant in `values[i]`: runs of c4-c5 and c10 give
// 4, 5, 10. The values come from Pack, corrections included, and must be resized first because
// Pack writes through a bare pointer.
void FloatConstants::Copy(const Shader& vertex_shader, VertexConstants& copy) {
  copy.registers.clear();
  for (const ConstantUsage::FloatRun run : vertex_shader.analysis().constants.float_runs) {
    const size_t end = copy.registers.size();
    copy.registers.resize(end + run.count);
    std::iota(copy.registers.begin() + end, copy.registers.end(), run.first);
  }
  copy.values.resize(copy.registers.size());
  Pack(vertex_shader, copy.values.data());
}

// `constant` counts within the stage: a pixel shader's c3 starts 12 registers after
// SHADER_CONSTANT_256_X.
const uint32_t* FloatConstants::Words(const Shader& shader, uint32_t constant) const {
  const uint32_t base = IsVertex(shader) ? reg::SHADER_CONSTANT_000_X : reg::SHADER_CONSTANT_256_X;
  return &registers_[base + constant * kComponents];
}

const ResolvedTexture* FloatConstants::TextureOf(const Shader& shader, Profile::ShaderKind kind,
                                                 uint32_t first_constant, uint32_t count,
                                                 uint32_t fetch_slot) {
  if ((kind == Profile::ShaderKind::kVertex) != IsVertex(shader) ||
      fetch_slot >= qor::graphics::xenos::kTextureFetchConstantCount ||
      !(shader.used_texture_mask() >> fetch_slot & 1)) {
    return nullptr;
  }
  // The 64-bit index keeps the sum from wrapping for a huge first constant, so that Reads rejects
  // it by range. Every constant must be read, or it would have no place in the packed block.
  for (uint64_t i = 0; i < count; ++i) {
    if (!Reads(shader.analysis().constants, first_constant + i)) return nullptr;
  }
  return bindings_.ResolvedFor(registers_.TextureFetch(fetch_slot));
}

bool FloatConstants::Correct(const Shader& shader, const Profile::TextureSizeConstant& entry,
                             FloatConstant* packed) {
  const ResolvedTexture* texture =
      TextureOf(shader, entry.shader, entry.constant, 1, entry.fetch_slot);
  if (!texture) return false;
  const ResolveKey& game = texture->guest;
  if (texture->host_width == game.width && texture->host_height == game.height) return false;

  FloatConstant value;
  std::memcpy(value.data(), Words(shader, entry.constant), sizeof value);
  // The registers must hold the game's size and its reciprocals at this very draw; a constant
  // reused for something else is left alone.
  if (!std::ranges::equal(value, SizeConstant(game.width, game.height), AlmostEqual)) return false;

  packed[shader.analysis().constants.PackedFloatIndex(entry.constant)] =
      SizeConstant(texture->host_width, texture->host_height);
  if (!std::exchange(size_logged_, true)) {
    QOR_LOG_INFO(
        "[kestrane] the {} shader's c{} holds the size of the texture at fetch constant {}: its "
        "host size {}x{} instead of the game's {}x{}",
        StageName(shader), entry.constant, entry.fetch_slot, texture->host_width,
        texture->host_height, game.width, game.height);
  }
  return true;
}

bool FloatConstants::Correct(const Shader& shader, const Profile::TexelOffsetConstants& entry,
                             FloatConstant* packed) {
  // The bound keeps the values within `storage`, and refusing zero keeps `last` from wrapping
  // below `first`.
  if (entry.count == 0 || entry.count > kMaxOffsetConstants) return false;
  const uint32_t first = entry.first_constant;
  const uint32_t last = first + entry.count - 1;
  const ResolvedTexture* texture =
      TextureOf(shader, entry.shader, first, entry.count, entry.fetch_slot);
  if (!texture) return false;
  const ResolveKey& game = texture->guest;
  if (game.width == 0 || game.height == 0) return false;
  if (texture->host_width <= game.width && texture->host_height <= game.height) return false;

  std::array<float, kMaxOffsetConstants * kComponents> storage;
  const std::span values(storage.data(), entry.count * kComponents);
  std::memcpy(values.data(), Words(shader, first), values.size_bytes());
  if (!AreTexelOffsets(values, game)) {
    if (!std::exchange(not_offsets_logged_, true)) {
      QOR_LOG_WARN(
          "[kestrane] the {} shader's c{}-c{} (texture at fetch constant {}, {}x{}) are not "
          "offsets in its texels: {} {} {} {}... left as they are",
          StageName(shader), first, last, entry.fetch_slot, game.width, game.height, values[0],
          values[1], values[2], values[3]);
    }
    return false;
  }

  // The smaller ratio serves both directions, since a component's direction is unknown: 3 times
  // the width and 2 times the height give 2. From 1280x720 to 2560x1440, 1/1280 becomes 1/2560,
  // again one texel of the host's texture.
  const float factor = std::min(static_cast<float>(texture->host_width) / game.width,
                                static_cast<float>(texture->host_height) / game.height);
  // Logged before the division, so that the message shows the game's values.
  if (!std::exchange(offsets_logged_, true)) {
    QOR_LOG_INFO(
        "[kestrane] the {} shader's c{}-c{} hold sample offsets in texels of the texture at fetch "
        "constant {} ({} = {:.2f} texels of its {}x{}): divided by {:.4f}, its host size {}x{}",
        StageName(shader), first, last, entry.fetch_slot, values[0], values[0] * game.width,
        game.width, game.height, factor, texture->host_width, texture->host_height);
  }
  for (float& value : values) value /= factor;
  // One copy is enough: TextureOf found all these constants read, so they are neighbours in the
  // ascending packed block too.
  std::memcpy(packed + shader.analysis().constants.PackedFloatIndex(first), values.data(),
              values.size_bytes());
  return true;
}

}  // namespace kestrane
