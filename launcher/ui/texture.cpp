/*
 * Makes device textures through one global source, set for the life of a TextureSourceScope, and
 * draws them on snapped rectangles.
 */
#include "launcher/ui/texture.h"

#include "launcher/ui/icons.h"
#include "launcher/ui/scale.h"
#include "platform/ui_renderer.h"

namespace launcher {
namespace {

platform::TextureSource* texture_source = nullptr;

}  // namespace

TextureSourceScope::TextureSourceScope(platform::TextureSource& source) {
  texture_source = &source;
}

TextureSourceScope::~TextureSourceScope() {
  // Must come before the source is cleared, because a Texture releases its picture through it.
  ClearIconCaches();
  texture_source = nullptr;
}

Texture::Texture(const Image& image) {
  if (texture_source && image.IsWhole()) id_ = texture_source->CreateTextureRgba(image);
}

Texture::~Texture() {
  if (*this) texture_source->ReleaseTexture(id_);
}

void DrawTexture(const Texture& texture, const ImRect& rect, bool circle) {
  // DrawImageRounded scales its rounding, so the scale is divided out first: 96 pixels at scale 2
  // pass 24.
  DrawImageRounded(texture, rect, circle ? Snap(rect).GetWidth() / 2 / UiScale() : 0);
}

void DrawImageRounded(const Texture& texture, const ImRect& rect, float rounding, ImU32 tint,
                      ImDrawFlags corners) {
  if (!texture) return;
  ImGui::GetWindowDrawList()->AddImageRounded(texture.id(), Snap(rect.Min), Snap(rect.Max), {0, 0},
                                              {1, 1}, tint, Scaled(rounding), corners);
}

}  // namespace launcher
