// The texture that a resolve writes, a present shows or a lock reads, from its fetch constant.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "kestrane/src/renderer/command.h"
#include "qorlith-sdk/src/graphics/texture_layout.h"
#include "qorlith-sdk/src/graphics/xenos.h"

namespace kestrane::renderer {

namespace xenos = qor::graphics::xenos;

class GuestTexture {
 public:
  explicit GuestTexture(const FetchWords& words)
      : fetch_(std::bit_cast<xenos::TextureFetchConstant>(words)) {}

  const xenos::TextureFetchConstant& fetch() const { return fetch_; }
  bool is_2d() const { return fetch_.dimension == xenos::TextureDimension::k2D; }
  bool is_cube() const { return fetch_.dimension == xenos::TextureDimension::kCube; }

  // The physical address of the first page, under which resolved textures are kept.
  uint32_t PageKey() const;

  // These three are for 2D and cube textures.
  GuestSize Size() const;
  uint32_t Layers() const;
  // Nothing for a texture too large for guest memory.
  std::optional<qor::graphics::texture_util::GuestLayout::Level> BaseLevel(uint32_t layers) const;

 private:
  xenos::TextureFetchConstant fetch_;
};

}  // namespace kestrane::renderer
