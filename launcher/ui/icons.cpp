/*
 * Turns SVG text into textures and draws them, keeping icons and pictures under their name and
 * pixel size. Their draw functions work out that size first, look it up through FindOrMake and
 * rasterise only on a miss, so the cost falls on the first frame that shows a picture. Icons are
 * made in white and tinted when drawn, whereas pictures keep their own colours. The artwork is a
 * single texture, rebuilt as its size changes. All the textures live in `caches`, which
 * ClearIconCaches empties.
 */
#include "launcher/ui/icons.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "launcher/assets/artwork_files.h"
#include "launcher/assets/icon_files.h"
#include "launcher/ui/colors.h"
#include "launcher/ui/scale.h"
#include "launcher/ui/svg.h"
#include "launcher/ui/texture.h"

namespace launcher {
namespace {

constexpr float kIconGrid = 24;
// While the window is being resized, the artwork is stretched rather than made anew more often.
constexpr double kArtworkRebuildSeconds = 0.1;

// Whole numbers make the key compare exactly: a stroke of 2.8 is stored as 280, and sizes that
// round to the same pixels share a texture.
struct IconLook {
  int pixels;
  int stroke_hundredths;
  bool filled;
  auto operator<=>(const IconLook&) const = default;
};

struct Artwork {
  Texture texture;
  ImVec2 pixels;
  double built_at = 0;
};

// A picture that failed stays in its cache as an empty texture, so that it is not tried again.
// The comparison is transparent: looking up a name allocates nothing.
template <typename Name, typename Variant>
using Cache = std::map<std::tuple<Name, Variant>, Texture, std::less<>>;

struct IconCache {
  Cache<IconId, IconLook> icons;
  Cache<std::string, IconLook> page_icons;
  Cache<std::string, int> pictures;
  Artwork artwork;
};

IconCache caches;

template <typename Map, typename Name, typename Variant, typename Make>
const Texture& FindOrMake(Map& cache, Name name, Variant variant, Make make) {
  const std::tuple key(name, variant);
  const auto found = cache.find(key);
  // Map nodes do not move, so the reference stays valid while others are added, until the cache is
  // cleared.
  return found != cache.end() ? found->second : cache.emplace(key, make()).first->second;
}

int WholePixels(float length) {
  return std::max(static_cast<int>(Snap(length)), 1);
}

IconLook LookOf(float size, float stroke, bool filled) {
  return {WholePixels(Scaled(size)), static_cast<int>(std::lround(100 * stroke)), filled};
}

Texture RasterizeSquare(std::string_view attributes, std::string_view elements, float view_box,
                        int pixels) {
  const Svg svg(fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {0:g} {0:g}" {1}>{2}</svg>)",
      view_box, attributes, elements));
  return Texture(svg.RasterizeSvg(pixels, pixels, static_cast<float>(pixels) / view_box));
}

// In white, so that one texture serves every tint.
Texture RasterizeIcon(std::string_view elements, const IconLook& look) {
  const std::string paint = look.filled
                                ? R"(fill="#FFFFFF" stroke="none")"
                                : fmt::format(R"(fill="none" stroke="#FFFFFF" stroke-width="{:g}" )"
                                              R"(stroke-linecap="round" stroke-linejoin="round")",
                                              look.stroke_hundredths / 100.0);
  return RasterizeSquare(paint, elements, kIconGrid, look.pixels);
}

// What an icon's file holds inside its root element, whose paint is only for previews.
std::string_view ElementsOf(std::string_view document) {
  // The first '>' has to close the root tag, so an icon file cannot start with an XML declaration
  // or a comment.
  const size_t start = document.find('>') + 1;
  return document.substr(start, document.rfind("</svg>") - start);
}

// A whole side from a snapped corner puts one texel on one screen pixel, which keeps thin lines
// sharp.
ImRect SquareAt(ImVec2 pos, int pixels) {
  const auto side = static_cast<float>(pixels);
  return {Snap(pos), Snap(pos) + ImVec2(side, side)};
}

Texture RasterizeArtwork(ImVec2 pixels, ImVec2 align) {
  static const Svg svg{std::string(ArtworkFiles().front().text())};
  // The larger ratio leaves no gap. A 200 x 100 drawing for 100 x 100 pixels gives max(0.5, 1) =
  // 1; it is then 100 too wide, and an align.x of 0.5 shifts it by -50.
  const float cover = std::max(pixels.x / svg.size().x, pixels.y / svg.size().y);
  return Texture(svg.RasterizeSvg(static_cast<int>(pixels.x), static_cast<int>(pixels.y), cover,
                                  (pixels - svg.size() * cover) * align));
}

}  // namespace

void DrawIcon(IconId icon, ImVec2 pos, float size, ImU32 color, float stroke, bool filled) {
  // kPlay is 1 and its file has index 0. kNone wraps round to the largest size_t, so the bounds
  // check rejects it too.
  const size_t index = static_cast<size_t>(icon) - 1;
  if (index >= IconFiles().size()) return;
  const IconLook look = LookOf(size, stroke, filled);
  const Texture& texture = FindOrMake(caches.icons, icon, look, [&] {
    return RasterizeIcon(ElementsOf(IconFiles()[index].text()), look);
  });
  DrawImageRounded(texture, SquareAt(pos, look.pixels), 0, color);
}

void DrawCenteredIcon(IconId icon, ImVec2 center, float size, ImU32 color, float stroke,
                      bool filled) {
  DrawIcon(icon, center - Scaled(size, size) / 2, size, color, stroke, filled);
}

void DrawSvgIcon(std::string_view key, std::string_view path_data, ImVec2 pos, float size,
                 ImU32 color, float stroke) {
  const IconLook look = LookOf(size, stroke, /*filled=*/false);
  // The path data is not part of the cache key: a `key` must stand for one drawing, or the first
  // one made is shown for both.
  const Texture& texture =
      FindOrMake(caches.page_icons, key, look, [&] { return RasterizeIcon(path_data, look); });
  DrawImageRounded(texture, SquareAt(pos, look.pixels), 0, color);
}

void DrawSvgImage(std::string_view key, std::string_view elements, float view_box,
                  const ImRect& rect, bool circle) {
  const int pixels = WholePixels(std::min(rect.GetWidth(), rect.GetHeight()));
  const Texture& texture = FindOrMake(caches.pictures, key, pixels, [&] {
    return RasterizeSquare("", elements, view_box, pixels);
  });
  DrawTexture(texture, SquareAt(rect.Min, pixels), circle);
}

void DrawArtwork(const ImRect& rect, ImVec2 align, float alpha, float rounding,
                 ImDrawFlags corners) {
  const ImVec2 pixels = Snap(rect.GetSize());
  if (alpha <= 0 || pixels.x < 1 || pixels.y < 1) return;

  Artwork& artwork = caches.artwork;
  const double now = ImGui::GetTime();
  // A size change within 0.1 seconds of the last build waits and stretches the old texture; the
  // first draw after that catches up. An equal size never rebuilds, even when the texture is empty
  // or only `align` differs.
  if (pixels != artwork.pixels &&
      (!artwork.texture || now - artwork.built_at > kArtworkRebuildSeconds)) {
    artwork = {RasterizeArtwork(pixels, align), pixels, now};
  }
  DrawImageRounded(artwork.texture, rect, rounding, WithAlpha(color::kWhite, alpha), corners);
}

void ClearIconCaches() {
  caches = {};
}

}  // namespace launcher
