// What the dialogs are drawn with: textured, alpha-blended triangles. The ImGui drawer calls it on
// the UI thread: Begin, then for each batch AddBatch, its AddDraw calls and CloseBatch, then End.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qor/export.h"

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
class QOR_API ImmediateTexture {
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
static_assert(offsetof(ImmediateVertex, u) == 8);
static_assert(offsetof(ImmediateVertex, color) == 16);
static_assert(sizeof(ImmediateVertex) == 20);

// The arrays stay valid until CloseBatch.
struct ImmediateDrawBatch {
  const ImmediateVertex* vertices = nullptr;
  int32_t vertex_count = 0;
  const uint16_t* indices = nullptr;
  int32_t index_count = 0;
};
static_assert(offsetof(ImmediateDrawBatch, vertex_count) == sizeof(void*));
static_assert(offsetof(ImmediateDrawBatch, indices) == 2 * sizeof(void*));
static_assert(offsetof(ImmediateDrawBatch, index_count) == 3 * sizeof(void*));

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
static_assert(offsetof(ImmediateDraw, count) == 4);
static_assert(offsetof(ImmediateDraw, index_offset) == 8);
static_assert(offsetof(ImmediateDraw, base_vertex) == 12);
static_assert(offsetof(ImmediateDraw, texture) == 16);
static_assert(offsetof(ImmediateDraw, scissor) == 24);
static_assert(offsetof(ImmediateDraw, scissor_left) == 28);
static_assert(offsetof(ImmediateDraw, scissor_bottom) == 40);

// The ImGui drawer calls these through the base, in the order of its table: keep the order.
class QOR_API ImmediateDrawer {
 public:
  virtual ~ImmediateDrawer() = default;

  void SetPresenter(Presenter* presenter) {
    if (presenter_) OnLeavePresenter();
    presenter_ = presenter;
    if (presenter_) OnEnterPresenter();
  }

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
  // Called by SetPresenter: before the drawer is taken from a presenter, after it is given one.
  virtual void OnLeavePresenter() {}
  virtual void OnEnterPresenter() {}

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
