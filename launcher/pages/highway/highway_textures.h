#pragma once

// The launcher's renderer as the highway's TextureMaker. UI thread only.

#include <unordered_map>

#include "launcher/highway/highway_texture.h"
#include "launcher/ui/texture.h"

namespace launcher {

class HighwayTextures : public highway::TextureMaker {
 public:
  highway::TextureHandle Make(const platform::Image& image) override;
  void Release(highway::TextureHandle texture) override { textures_.erase(texture); }

 private:
  std::unordered_map<highway::TextureHandle, Texture> textures_;
};

inline ImTextureID ToImTexture(highway::TextureHandle texture) {
  return static_cast<ImTextureID>(texture);
}

}  // namespace launcher
