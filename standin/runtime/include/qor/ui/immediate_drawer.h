// What the dialogs are drawn with: textured, alpha-blended triangles. The ImGui drawer calls it on
// the UI thread: Begin, then for each batch AddBatch, its AddDraw calls and CloseBatch, then End.
#pragma once

#include <cstdint>
#include <memory>

namespace qor::ui {

class Presenter;

// The target of one drawing of the dialogs.
struct UIDrawContext {
  Presenter* presenter = nullptr;  // Null when the application itself asks for the drawing.
  uint32_t width = 0;              // In pixels.
  uint32_t height = 0;
};
using AppUIDrawContext = UIDrawContext;

enum class ImmediateTextureFilter { kNearest, kLinear };
enum class ImmediatePrimitiveType : int32_t { kLines = 0, kTriangles = 1 };

// Each drawer derives its own kind. A texture may outlive its drawer.
class ImmediateTexture {
 public:
  ImmediateTexture(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  virtual ~ImmediateTexture() = default;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  uint32_t width_;
  uint32_t height_;
};

struct ImmediateVertex {
  float x, y;  // In the coordinate space of Begin.
  float u, v;
  uint32_t color;  // RGBA8, red in the lowest byte.
};

// The arrays stay valid until CloseBatch.
struct ImmediateDrawBatch {
  const ImmediateVertex* vertices = nullptr;
  int32_t vertex_count = 0;
  const uint16_t* indices = nullptr;
  int32_t index_count = 0;
};

struct ImmediateDraw {
  ImmediatePrimitiveType primitive_type = ImmediatePrimitiveType::kTriangles;
  int32_t count = 0;  // Of indices.
  int32_t index_offset = 0;
  int32_t base_vertex = 0;
  ImmediateTexture* texture = nullptr;  // Null is opaque white.
  bool scissor = false;
  float scissor_left = 0;  // In the coordinate space of Begin.
  float scissor_top = 0;
  float scissor_right = 0;
  float scissor_bottom = 0;
};

class ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;

  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }

  virtual std::unique_ptr<ImmediateTexture> MakeTexture(uint32_t width, uint32_t height,
                                                        ImmediateTextureFilter filter, bool repeat,
                                                        const uint8_t* rgba) = 0;

  // The coordinate space spans the whole target; a size of 0 stands for the target's pixels. An
  // override calls the base first.
  virtual void Begin(UIDrawContext& context, float width, float height) {
    const bool in_pixels = width <= 0 || height <= 0;
    coordinate_space_width_ = in_pixels ? static_cast<float>(context.width) : width;
    coordinate_space_height_ = in_pixels ? static_cast<float>(context.height) : height;
  }
  virtual void AddBatch(const ImmediateDrawBatch& batch) = 0;
  virtual void AddDraw(const ImmediateDraw& draw) = 0;
  virtual void CloseBatch() = 0;
  virtual void End() {}

 protected:
  Presenter* presenter() const { return presenter_; }
  float coordinate_space_width() const { return coordinate_space_width_; }
  float coordinate_space_height() const { return coordinate_space_height_; }

 private:
  Presenter* presenter_ = nullptr;
  float coordinate_space_width_ = 0;
  float coordinate_space_height_ = 0;
};

}  // namespace qor::ui
