// The draws of the main 3D view that object motion found moved, kept during the frame and drawn
// again at the upscale into the upscaler's motion texture: each with a motion variant of its vertex
// shader, which places the vertex with both this frame's and the last frame's constants, and a
// pixel shader that writes the difference in pixels.
//
//   MotionDraws motion(parts);
//   motion.KeepMotionDraw(draw);  // After a draw that moved.
//   motion.Draw(motion_target, depth, camera_motion, output_size);  // At the view's end.
//
// Renderer thread only; what it draws goes through the record queue.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/renderer/command.h"
#include "kestrane/src/renderer/draw/device_operations.h"
#include "kestrane/src/renderer/draw/draw_parts.h"
#include "kestrane/src/renderer/draw/vertex_constants.h"
#include "kestrane/src/renderer/draw/system_constants.h"

namespace kestrane {

class MotionDraws {
 public:
  // One draw that moved, as the draw translation made it.
  struct Source {
    GuestShader* vertex_shader = nullptr;
    uint64_t modification = 0;  // Of the vertex shader.
    const PipelineKey* key = nullptr;
    std::span<const FloatConstant> current;
    const FloatConstant* previous = nullptr;  // As many as `current`.
    const XeSystemConstants* system_constants = nullptr;
    const HostDraw* host = nullptr;  // Its viewport, scissor, indices and count.
    const Matrix* reprojection = nullptr;  // From the camera vote, when it gave one.
  };

  explicit MotionDraws(DrawParts& parts) : parts_(parts) {}

  // Keeps the draw for the motion pass, unless its motion shader or pipeline is not ready yet.
  void KeepMotionDraw(const Source& source);
  // Draws the kept draws into `motion` (two 16-bit floats) against the view's `depth`, leaving out
  // those whose own reprojection agrees with `camera_motion`; returns how many it drew. Drops them
  // either way.
  uint32_t Draw(gpu::TextureView* motion, gpu::TextureView* depth,
                const std::optional<Matrix>& camera_motion, renderer::GuestSize output);
  // At the frame's end, when no upscale drew them.
  void Clear() { draws_.clear(), floats_.clear(); }

  size_t kept() const { return draws_.size(); }

 private:
  struct MotionDraw {
    PipelineCache::Pipeline* pipeline = nullptr;
    size_t floats = 0;  // The first of this draw's two blocks in `floats_`.
    size_t float_count = 0;
    XeSystemConstants system_constants{};
    qor::graphics::XeBoolLoopConstants bool_loop_constants{};
    qor::graphics::XeFetchConstants fetch_constants{};
    gpu::Viewport viewport;
    gpu::Rect scissor;
    gpu::IndexType index_type = gpu::IndexType::kUint16;
    gpu::BufferRange indices;
    uint32_t count = 0;
    std::optional<Matrix> reprojection;
  };

  bool EnsurePixelShader();
  PipelineCache::Pipeline* MotionPipeline(const Source& source);
  // False when the pipeline has no binding set to draw with.
  bool DrawOne(const MotionDraw& kept, const gpu::Targets& targets);

  DrawParts& parts_;
  gpu::Ref<gpu::Shader> motion_ps_;
  bool motion_ps_failed_ = false;
  std::vector<MotionDraw> draws_;
  std::vector<FloatConstant> floats_;  // Each kept draw's current values, then its previous.
};

}  // namespace kestrane
