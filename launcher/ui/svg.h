// An SVG document, parsed and rasterised by NanoSVG. UI thread only.
#pragma once

#include <imgui.h>

#include <memory>
#include <string>

#include "launcher/ui/image.h"

struct NSVGimage;

namespace launcher {

class Svg {
 public:
  // What cannot be parsed becomes a document that draws nothing.
  explicit Svg(std::string text);

  // Zero when the document gives none.
  ImVec2 size() const;

  // The document is scaled first, then moved by `offset` pixels.
  Image RasterizeSvg(int width, int height, float scale, ImVec2 offset = {}) const;

 private:
  std::unique_ptr<NSVGimage, void (*)(NSVGimage*)> document_;
};

}  // namespace launcher
