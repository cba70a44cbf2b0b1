/*
 * Rasterises indexed triangles into a canvas of 32-bit pixels on the CPU. AddDraw intersects the
 * scissor with the canvas and builds a Triangle from every three indices. Triangle::Draw walks the
 * rows between its edges, Shade interpolates the vertex colour and the texture coordinates, and
 * Blend mixes the result into the pixel. The clip is what keeps pixel indices inside the canvas,
 * so Triangle::Draw must not be given a larger one.
 */
#include "standin/gpu_plugin/software_drawer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qor::gpu {
namespace {

using Vertex = ui::ImmediateVertex;
using Rgba = std::array<uint8_t, 4>;

constexpr Rgba kWhite = {255, 255, 255, 255};

class Texture final : public ui::ImmediateTexture {
 public:
  Texture(uint32_t width, uint32_t height, const uint8_t* rgba)
      : ImmediateTexture(width, height), texels_(size_t{width} * height) {
    // Copies the texels, so the caller keeps its buffer. It must hold width * height tightly
    // packed RGBA texels.
    std::memcpy(texels_.data(), rgba, texels_.size() * sizeof(Rgba));
  }

  Rgba Sample(float u, float v) const {
    const auto nearest = [](float coordinate, uint32_t size) {
      // Picks the texel that contains the coordinate and holds the edge outside 0 to 1: with size
      // 4, 0.5 gives 2 and 1.0 gives 3.
      return std::clamp<int>(coordinate * static_cast<float>(size), 0, size - 1);
    };
    return texels_[nearest(v, height()) * width() + nearest(u, width())];
  }

 private:
  std::vector<Rgba> texels_;
};

struct Clip {
  float left, top, right, bottom;
};

// The first pixel whose centre is not before a coordinate.
int PixelFrom(float coordinate) {
  // 2.5 gives 2 and 2.6 gives 3. It serves as first pixel and as exclusive end, so triangles that
  // share an edge do not both draw a pixel on it.
  return static_cast<int>(std::ceil(coordinate - 0.5f));
}

void Blend(uint32_t& pixel, Rgba color) {
  const uint32_t alpha = color[3];
  const auto channel = [&](uint32_t source, int shift) {
    // Adding 127 rounds to nearest: 255 at alpha 128 over 0 gives 32767 / 255 = 128. The top byte
    // of the pixel ends up 0.
    return (source * alpha + (pixel >> shift & 0xFF) * (255 - alpha) + 127) / 255 << shift;
  };
  pixel = channel(color[0], 16) | channel(color[1], 8) | channel(color[2], 0);
}

class Triangle {
 public:
  Triangle(const std::array<Vertex, 3>& corners, const Texture* texture)
      : corners_(corners), texture_(texture) {
    // Sorting may reverse the winding, which does no harm: Shade divides by an area of the same
    // sign.
    std::ranges::sort(corners_, {}, &Vertex::y);
  }

  void Draw(Canvas& canvas, const Clip& clip) const {
    const auto& [top, middle, bottom] = corners_;
    // Shade would divide by this value.
    if (Cross(top, middle, bottom.x, bottom.y) == 0) return;
    // Most of the area is filled rectangles, which need shading only once.
    const bool flat = LooksLike(top, middle) && LooksLike(top, bottom);
    const Rgba flat_color = Shade(top.x, top.y);

    const int end_row = PixelFrom(std::min(bottom.y, clip.bottom));
    for (int row = PixelFrom(std::max(top.y, clip.top)); row < end_row; ++row) {
      const float y = static_cast<float>(row) + 0.5f;
      // Row centres lie from top.y up to but not including bottom.y, so a horizontal edge is never
      // chosen and EdgeX does not divide by zero.
      const float short_edge = y < middle.y ? EdgeX(top, middle, y) : EdgeX(middle, bottom, y);
      // The short edge may lie on either side. The braces make minmax return values; without them
      // it would return references to temporaries.
      const auto [left, right] = std::minmax({EdgeX(top, bottom, y), short_edge});
      uint32_t* pixels = &canvas.pixels[static_cast<size_t>(row) * canvas.width];
      const int end = PixelFrom(std::min(right, clip.right));
      for (int x = PixelFrom(std::max(left, clip.left)); x < end; ++x) {
        Blend(pixels[x], flat ? flat_color : Shade(static_cast<float>(x) + 0.5f, y));
      }
    }
  }

 private:
  static bool LooksLike(const Vertex& a, const Vertex& b) {
    return a.color == b.color && a.u == b.u && a.v == b.v;
  }
  static float EdgeX(const Vertex& from, const Vertex& to, float y) {
    return from.x + (to.x - from.x) * (y - from.y) / (to.y - from.y);
  }
  static float Cross(const Vertex& from, const Vertex& to, float x, float y) {
    // Twice the signed area of the triangle that the edge forms with the point; the sign tells the
    // side.
    return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
  }

  Rgba Shade(float x, float y) const {
    const auto& [a, b, c] = corners_;
    const float area = Cross(a, b, c.x, c.y);
    // The weights of b and c; a has the rest. At corner b, of_b is 1 and of_c is 0, so mix gives
    // at_b.
    const float of_b = Cross(c, a, x, y) / area;
    const float of_c = Cross(a, b, x, y) / area;
    const auto mix = [&](float at_a, float at_b, float at_c) {
      return at_a + (at_b - at_a) * of_b + (at_c - at_a) * of_c;
    };
    Rgba color = texture_ ? texture_->Sample(mix(a.u, b.u, c.u), mix(a.v, b.v, c.v)) : kWhite;
    for (int i = 0; i < 4; ++i) {
      const auto channel = [i](const Vertex& v) {
        return static_cast<float>(v.color >> i * 8 & 0xFF);
      };
      // Rounding can carry a weight slightly outside 0 to 1, and converting an out-of-range float
      // to uint8_t is undefined.
      const float tint = std::clamp(mix(channel(a), channel(b), channel(c)), 0.0f, 255.0f);
      color[i] = static_cast<uint8_t>(color[i] * tint / 255 + 0.5f);
    }
    return color;
  }

  std::array<Vertex, 3> corners_;  // From the top down.
  const Texture* texture_;
};

}  // namespace

// The filter and the flag are ignored: sampling is always nearest with held edges.
std::unique_ptr<ui::ImmediateTexture> SoftwareDrawer::MakeTexture(uint32_t width, uint32_t height,
                                                                  ui::ImmediateTextureFilter, bool,
                                                                  const uint8_t* rgba) {
  return std::make_unique<Texture>(width, height, rgba);
}

void SoftwareDrawer::AddDraw(const ui::ImmediateDraw& draw) {
  if (draw.primitive_type != ui::ImmediatePrimitiveType::kTriangles || !batch_.indices) return;
  Clip clip = {0, 0, static_cast<float>(canvas_.width), static_cast<float>(canvas_.height)};
  if (draw.scissor) {
    // A scissor outside the canvas gives an inverted clip, for which the loops in Triangle::Draw
    // do not run.
    clip = {std::max(clip.left, draw.scissor_left), std::max(clip.top, draw.scissor_top),
            std::min(clip.right, draw.scissor_right), std::min(clip.bottom, draw.scissor_bottom)};
  }
  const auto vertex = [&](int i) {
    return batch_.vertices[draw.base_vertex + batch_.indices[draw.index_offset + i]];
  };
  // The cast requires a texture made by MakeTexture; null draws with the vertex colours alone.
  const auto* texture = static_cast<const Texture*>(draw.texture);
  // Leftover indices are ignored: a count of 7 draws two triangles.
  for (int i = 0; i + 2 < draw.count; i += 3) {
    Triangle({vertex(i), vertex(i + 1), vertex(i + 2)}, texture).Draw(canvas_, clip);
  }
}

}  // namespace qor::gpu
