// Draws the dialogs' triangles into a picture in memory, on the processor.
#pragma once

#include <cstdint>
#include <vector>

#include "qor/ui/immediate_drawer.h"

namespace qor::gpu {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, in rows from the top.
};

// Coordinates are the canvas's pixels. Textures are sampled at the nearest texel.
class SoftwareDrawer final : public ui::ImmediateDrawer {
 public:
  explicit SoftwareDrawer(Canvas& canvas) : canvas_(canvas) {}

  std::unique_ptr<ui::ImmediateTexture> MakeTexture(uint32_t width, uint32_t height,
                                                    ui::ImmediateTextureFilter filter, bool repeat,
                                                    const uint8_t* rgba) override;
  void AddBatch(const ui::ImmediateDrawBatch& batch) override { batch_ = batch; }
  void AddDraw(const ui::ImmediateDraw& draw) override;
  void CloseBatch() override { batch_ = {}; }

 private:
  Canvas& canvas_;
  ui::ImmediateDrawBatch batch_;
};

}  // namespace qor::gpu
