/*
 * Turns an image into a texture that the map owns under its id, or returns 0 and keeps nothing.
 */
#include "launcher/pages/highway/highway_textures.h"

namespace launcher {

highway::TextureHandle HighwayTextures::Make(const platform::Image& image) {
  Texture texture(image);
  if (!texture) return 0;
  const auto handle = static_cast<highway::TextureHandle>(texture.id());
  textures_.insert_or_assign(handle, std::move(texture));
  return handle;
}

}  // namespace launcher
