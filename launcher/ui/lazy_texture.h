// A picture that a worker has decoded, and that becomes a texture when it is first drawn. A list of
// a thousand icons so costs the graphics device only those that the player scrolls to.
#pragma once

#include <optional>
#include <utility>

#include "launcher/ui/image.h"
#include "launcher/ui/texture.h"

namespace launcher {

class LazyTexture {
 public:
  LazyTexture() = default;
  explicit LazyTexture(std::optional<Image> image) : image_(std::move(image)) {}

  // UI thread only. Empty when there is no picture. The first call frees the pixels.
  const Texture& Get() const {
    if (image_) texture_ = Texture(*std::exchange(image_, std::nullopt));
    return texture_;
  }

 private:
  mutable std::optional<Image> image_;
  mutable Texture texture_;
};

}  // namespace launcher
