// The motion of the game's 2D layer (the HUD and other screen-space elements drawn after the main
// 3D view), for frame generation: without it a generated frame would take them for the background
// and smear them with the camera's motion. Each 2D draw of a frame is matched with the last frame's
// draw of the same key and nearest centre; at the present its triangles are drawn into frame
// generation's motion target, from this frame's positions back to the last frame's, with depth 0
// (nearest to the viewer) into its depth target.
//
//   OverlayMotion overlay;
//   overlay.RecordDraw(key, tag, kTriangleList, positions, count);  // Each 2D draw.
//   overlay.Draw(device, context, motion, depth, 1280, 720, callback);  // At the present.
//
// Renderer thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

class OverlayMotion {
 public:
  static constexpr uint32_t kTriangleList = 4;
  static constexpr uint32_t kQuadList = 13;

  // One draw of the frame, as the callback sees it.
  struct CallbackRecord {
    uint64_t tag = 0;
    uint32_t count = 0;
    const float* current = nullptr;   // x, y per vertex, in the layer's units.
    float* previous = nullptr;  // The matched draw's, or a copy of `current`; may be rewritten.
    bool matched = false;
  };
  // The game's profile may adjust the positions before they are drawn.
  using Callback = std::function<void(std::span<CallbackRecord> records)>;

  // Read and zeroed by the frame report.
  struct Statistics {
    uint32_t recorded = 0;
    uint32_t matched = 0;
  };

  // Only triangle lists and quad lists whose count fits are kept; `positions` holds x, y per
  // vertex.
  void RecordDraw(uint64_t key, uint64_t tag, uint32_t primitive_type,
                  std::span<const float> positions, uint32_t count);
  // Draws the frame's triangles into `motion` (RG16_FLOAT) and `depth` (R32_FLOAT) and closes the
  // frame; true when it drew. `width` and `height` are the layer's size in its own units.
  bool Draw(gpu::Device& device, gpu::Context& context, gpu::Texture* motion,
            gpu::Texture* depth, uint32_t width, uint32_t height, const Callback& callback);
  // A frame in which frame generation prepared nothing: the next frame matches nothing.
  void ClearFrame();

  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct DrawRecord {
    uint64_t key = 0;
    uint64_t tag = 0;
    uint32_t primitive_type = 0;
    uint32_t first = 0;  // In the frame's positions.
    uint32_t count = 0;
    float centre_x = 0;
    float centre_y = 0;
    bool matched = false;
  };
  struct Frame {
    std::vector<DrawRecord> draws;
    std::vector<float> positions;
    std::vector<float> previous;
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_key;

    void Clear();
  };
  // Position x, y in clip space, motion x, y in pixels of the motion target.
  struct Vertex {
    float x, y, motion_x, motion_y;
  };

  const DrawRecord* FindMatch(const DrawRecord& draw) const;
  void BuildVertices();
  bool EnsurePipeline(gpu::Device& device);
  bool EnsureVertexBuffer(gpu::Device& device);
  void CloseFrame();

  std::array<Frame, 2> frames_;
  uint32_t current_ = 0;
  std::vector<CallbackRecord> callback_records_;
  std::vector<Vertex> vertices_;  // In layer units until they are written.
  gpu::Ref<gpu::Pipeline> pipeline_;
  gpu::Ref<gpu::BindingSet> bindings_;
  gpu::Ref<gpu::Buffer> vertex_buffer_;
  bool failed_ = false;
  Statistics statistics_;
};

}  // namespace kestrane
