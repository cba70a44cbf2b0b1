#pragma once

// The textures of the highway's two background objects (the preview and the picture scanner). They
// make and drop them through a TextureMaker on the UI thread, so that this folder needs no device:
// the launcher passes its renderer's, a test a recorder.

#include <cstdint>

#include "platform/images.h"

namespace launcher::highway {

// 0 is no texture.
using TextureHandle = uint64_t;

class TextureMaker {
 public:
  virtual ~TextureMaker() = default;
  // 0 when the device refuses the image.
  virtual TextureHandle Make(const platform::Image& image) = 0;
  // Ignores 0.
  virtual void Release(TextureHandle texture) = 0;
};

// A texture and the part of it to draw, in texture coordinates.
struct HighwayTexture {
  TextureHandle texture = 0;
  int width = 0;
  int height = 0;
  float left = 0;
  float top = 0;
  float right = 1;
  float bottom = 1;

  explicit operator bool() const { return texture != 0; }
};

// Gives the record the image's texture and size, with the whole image to draw.
void MakeHighwayTexture(TextureMaker& maker, const platform::Image& image, HighwayTexture& into);
// Releases the texture and empties the record.
void ReleaseHighwayTexture(TextureMaker& maker, HighwayTexture& texture);

}  // namespace launcher::highway
