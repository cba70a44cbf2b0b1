// A picture on the graphics device, and the ways to draw one. UI thread only: workers hand over an
// Image, and the UI thread makes the Texture.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

#include "launcher/ui/image.h"

namespace platform {
class TextureSource;
}

namespace launcher {

// Says where textures come from: the window's renderer, or a test's stand-in. Every Texture must be
// gone before this is; the kit's own go with it.
class TextureSourceScope {
 public:
  explicit TextureSourceScope(platform::TextureSource& source);
  TextureSourceScope(const TextureSourceScope&) = delete;
  TextureSourceScope& operator=(const TextureSourceScope&) = delete;
  ~TextureSourceScope();
};

// Owns its picture. It may be dropped or replaced in the very frame that drew it.
class Texture {
 public:
  Texture() = default;
  // Empty when the image is, or when the device refuses it.
  explicit Texture(const Image& image);
  Texture(Texture&& other) noexcept : id_(std::exchange(other.id_, ImTextureID_Invalid)) {}
  Texture& operator=(Texture other) noexcept {
    std::swap(id_, other.id_);
    return *this;
  }
  ~Texture();

  explicit operator bool() const { return id_ != ImTextureID_Invalid; }
  ImTextureID id() const { return id_; }

 private:
  ImTextureID id_ = ImTextureID_Invalid;
};

// Both draw nothing for an empty texture.
void DrawTexture(const Texture& texture, const ImRect& rect, bool circle = false);
void DrawImageRounded(const Texture& texture, const ImRect& rect, float rounding,
                      ImU32 tint = IM_COL32_WHITE, ImDrawFlags corners = 0);

}  // namespace launcher
