// What identifies a guest texture: the parts of a fetch constant that say where its texels lie and
// how they are stored, without those that only say how to sample them.

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qorlith-sdk/src/graphics/texture_layout.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

// All zero when it names no texture.
struct TextureKey {
  static constexpr uint32_t kPitchUnit = 32;  // Texels.

  struct Hash {
    size_t operator()(const TextureKey& key) const;
  };

  uint32_t base_page : 17 = 0;  // 0 for a texture that starts at level 1.
  xenos::TextureDimension dimension : 2 = {};
  uint32_t width_minus_1 : 13 = 0;

  uint32_t height_minus_1 : 13 = 0;
  uint32_t tiled : 1 = 0;
  uint32_t packed_mips : 1 = 0;
  uint32_t mip_page : 17 = 0;

  uint32_t depth_minus_1 : 10 = 0;  // Of a 3D texture; otherwise slices or cube faces.
  uint32_t pitch : 9 = 0;           // Of the base level, in kPitchUnit.
  uint32_t highest_level : 4 = 0;
  xenos::TextureFormat format : 6 = {};  // After BaseFormat.
  xenos::Endian endian : 2 = {};
  uint32_t signed_separate : 1 = 0;  // The signed version, where the host stores that apart.

  uint32_t scaled_resolve : 1 = 0;  // Made from resolution-scaled resolve data.
  uint32_t valid : 1 = 0;
  uint32_t unused : 30 = 0;

  uint32_t Width() const { return width_minus_1 + 1u; }
  uint32_t Height() const { return height_minus_1 + 1u; }
  uint32_t Depth() const { return depth_minus_1 + 1u; }
  uint32_t LevelCount() const { return highest_level + 1u; }
  uint32_t BaseAddress() const { return uint32_t{base_page} << xenos::kPageShift; }
  uint32_t MipAddress() const { return uint32_t{mip_page} << xenos::kPageShift; }
  bool Is3D() const { return dimension == xenos::TextureDimension::k3D; }
  // One plain picture: no array, cube or volume.
  bool IsSingle2D() const { return dimension == xenos::TextureDimension::k2D && Depth() == 1; }

  // Nothing for a texture too large to lie in guest memory.
  std::optional<texture_util::GuestLayout> Layout() const;
  // The key of level 1 taken as a texture of its own, if there is such a level.
  std::optional<TextureKey> WithoutTopLevel() const;

  // Trace lines. The second form adds the sizes.
  void LogAction(std::string_view action) const;
  void LogAction(std::string_view action, const texture_util::GuestLayout& layout) const;

  bool operator==(const TextureKey& other) const {
    using Words = std::array<uint64_t, 2>;
    return std::bit_cast<Words>(*this) == std::bit_cast<Words>(other);
  }
};
static_assert(sizeof(TextureKey) == 16);

struct BindingInfo {
  TextureKey key = TextureKey{};
  uint8_t swizzled_signs = 0;
};

// The key is not valid for a constant that names no texture. A malformed one is logged.
BindingInfo BindingInfoFromFetchConstant(const xenos::TextureFetchConstant& fetch);

}  // namespace qor::graphics
