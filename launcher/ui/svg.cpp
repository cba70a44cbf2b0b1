/*
 * Parses an SVG once and rasterises it into a new image at any size and scale asked for.
 */
#include "launcher/ui/svg.h"

#include <nanosvg.h>
#include <nanosvgrast.h>

namespace launcher {

// nsvgParse writes into the text that it reads, hence the parameter by value.
Svg::Svg(std::string text)
    : document_(nsvgParse(text.data(), "px", platform::kDefaultDpi), nsvgDelete) {}

ImVec2 Svg::size() const {
  return document_ ? ImVec2(document_->width, document_->height) : ImVec2();
}

Image Svg::RasterizeSvg(int width, int height, float scale, ImVec2 offset) const {
  // Shared by all documents and made on first use.
  static const std::unique_ptr<NSVGrasterizer, void (*)(NSVGrasterizer*)> rasterizer(
      nsvgCreateRasterizer(), nsvgDeleteRasterizer);
  if (!document_ || !rasterizer || width < 1 || height < 1) return {};

  Image image = Image::Blank(width, height);
  nsvgRasterize(rasterizer.get(), document_.get(), offset.x, offset.y, scale, image.pixels.data(),
                width, height, image.row_bytes());
  return image;
}

}  // namespace launcher
