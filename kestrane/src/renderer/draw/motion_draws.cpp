/*
 * Copies the state of moved draws while the frame is built, and replays them later in the order in
 * which they were kept. KeepMotionDraw first secures a pipeline made of the motion vertex variant
 * and a shared pixel shader, then takes a snapshot of the registers, which later draws overwrite.
 * The float values of all kept draws lie in one array, and each draw holds an index into it,
 * because pointers would not survive its growth. Draw fills the constant buffers anew before
 * recording each replayed draw, and empties both lists at its end.
 */
#include "kestrane/src/renderer/draw/motion_draws.h"

#include <cstring>

#include "kestrane/src/renderer/draw/camera_vote.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

namespace reg = qor::graphics::reg;

constexpr gpu::Format kMotionFormat = gpu::Format::kRg16Float;
constexpr uint8_t kRedAndGreen = 0x3;
// Pixels within which a draw's own reprojection is taken for the camera's.
constexpr double kCameraMotionLimit = 0.1;

// The vertex variant hands over both frames' clip positions; the difference, in pixels, points back
// to where the point was, with y down.
constexpr char kPixelShader[] = R"(#version 450
layout(std140, set = 0, binding = 0) uniform XeMotionConstants { vec4 ndc_to_pixels; };
layout(location = 30) in vec4 previous_position;
layout(location = 31) in vec4 current_position;
layout(location = 0) out vec2 out_motion;
void main() {
  out_motion = (previous_position.xy / previous_position.w -
                current_position.xy / current_position.w) * ndc_to_pixels.xy;
}
)";

// A null buffer is passed over, so callers need not check whether a pipeline has one. Data longer
// than the buffer is cut to its size.
template <typename Block>
void Write(RecordQueue& queue, gpu::Buffer* buffer, const Block* data, size_t size) {
  if (!buffer) return;
  BufferWrite write(queue, *buffer);
  std::memcpy(write.data(), data, std::min<size_t>(size, buffer->size()));
  write.End();
}

}  // namespace

// The shader is made when first needed. A failure is remembered, so that later draws neither try
// again nor repeat the error.
bool MotionDraws::EnsurePixelShader() {
  if (motion_ps_) return true;
  if (motion_ps_failed_) return false;
  motion_ps_ = CreateGlslShader(parts_.device.render_device(), gpu::ShaderStage::kPixel,
                                kPixelShader, "Kestrane motion PS");
  if (motion_ps_) return true;
  motion_ps_failed_ = true;
  QOR_LOG_ERROR("[kestrane] object motion: the motion pixel shader could not be created");
  return false;
}

// Starts from a copy of the draw's own key, so whatever is not replaced here stays as the draw had
// it. Null means that the shader variant or the pipeline cannot be used now.
PipelineCache::Pipeline* MotionDraws::MotionPipeline(const Source& source) {
  const HostShaderAnswer vertex =
      parts_.shader_cache.MotionShader(*source.vertex_shader, source.modification);
  if (!vertex.shader) return nullptr;

  // Exactly the pixels where the draw's depth was left in the depth buffer, when it tests depth.
  PipelineKey key = *source.key;
  key.vertex_shader = vertex.shader;
  key.pixel_shader = motion_ps_.get();
  key.color_formats = {kMotionFormat};
  key.color_count = 1;
  // The replay must leave the view's depth as it found it, hence no depth writes.
  key.depth_write = 0;
  key.depth_func = gpu::CompareFunc::kEqual;
  key.stencil_enable = key.stencil_read_mask = key.stencil_write_mask = 0;
  key.stencil_front = key.stencil_back = {};
  // Blending is cleared because motion has to replace what the target holds, not mix with it; the
  // target's two channels are then enabled for writing.
  key.blend = {};
  key.blend[0].write_mask = kRedAndGreen;

  bool created = false;
  PipelineCache::Pipeline* pipeline = parts_.pipeline_cache.Get(
      key, *source.vertex_shader, nullptr, &created, PipelineCache::Kind::kMotion);
  if (created) parts_.pipeline_cache_file.NoteNewPipeline();
  return pipeline && parts_.pipeline_cache.Ready(*pipeline) ? pipeline : nullptr;
}

// Everything that can fail comes before the entry is added, so `draws_` holds only draws with a
// ready pipeline. Except for `reprojection`, the pointers in `source` must be valid, and `current`
// and `previous` must not point into `floats_`, which may move as it grows.
void MotionDraws::KeepMotionDraw(const Source& source) {
  if (!EnsurePixelShader()) return;
  PipelineCache::Pipeline* pipeline = MotionPipeline(source);
  if (!pipeline) return;

  // Filled in place: a draw kept is about a kilobyte, and a temporary would be copied once more.
  const qor::graphics::RegisterFile& registers = parts_.registers;
  MotionDraw& kept = draws_.emplace_back();
  kept.pipeline = pipeline;
  // The index is taken before the values are appended. With 20 values already there and 6
  // constants, `floats` is 20, the current values take 20 to 25 and the previous ones 26 to 31.
  kept.floats = floats_.size();
  kept.float_count = source.current.size();
  kept.system_constants = *source.system_constants;
  std::memcpy(&kept.bool_loop_constants, &registers[reg::SHADER_CONSTANT_BOOL_000_031],
              sizeof(kept.bool_loop_constants));
  std::memcpy(&kept.fetch_constants, &registers[reg::SHADER_CONSTANT_FETCH_00_0],
              sizeof(kept.fetch_constants));
  kept.viewport = source.host->viewport;
  kept.scissor = source.host->scissor;
  kept.index_type = source.host->index_type;
  kept.indices = source.host->indices;
  kept.count = source.host->count;
  // Left empty without a reprojection, and then Draw cannot leave the draw out.
  if (source.reprojection) kept.reprojection = *source.reprojection;
  floats_.insert(floats_.end(), source.current.begin(), source.current.end());
  floats_.insert(floats_.end(), source.previous, source.previous + source.current.size());
}

uint32_t MotionDraws::Draw(gpu::TextureView* motion, gpu::TextureView* depth,
                           const std::optional<Matrix>& camera_motion,
                           renderer::GuestSize output) {
  uint32_t drawn = 0;
  if (motion && depth && !draws_.empty()) {
    parts_.guest_memory.TransitionBuffer();
    const gpu::Targets targets = {.colors = {motion}, .depth = depth};
    for (const MotionDraw& kept : draws_) {
      // Only a draw with its own reprojection can be skipped, and only when the camera's motion is
      // known too. Its pixels keep what the motion target already holds.
      if (kept.reprojection && camera_motion &&
          MatricesAgree(*kept.reprojection, *camera_motion, output.width, output.height,
                        kCameraMotionLimit)) {
        ++parts_.statistics.camera_motion_draws;
        continue;
      }
      if (DrawOne(kept, targets)) ++drawn;
    }
    parts_.statistics.motion_draws_drawn += drawn;
  }
  // Runs even when a target is missing, so that no draw is carried into the next frame.
  Clear();
  return drawn;
}

// Apart from the two float buffers, which belong to the pipeline, the constant buffers are shared
// by all replayed draws. Each draw's values must therefore enter the queue before its own
// RecordDraw and after the one before.
bool MotionDraws::DrawOne(const MotionDraw& kept, const gpu::Targets& targets) {
  RecordQueue& queue = parts_.device.record_queue();
  PipelineCache::Pipeline& pipeline = *kept.pipeline;
  const size_t float_bytes = kept.float_count * sizeof(FloatConstant);
  Write(queue, pipeline.stages[kVertexStage].float_constants.get(), &floats_[kept.floats],
        float_bytes);
  Write(queue, pipeline.previous_float_constants.get(), &floats_[kept.floats + kept.float_count],
        float_bytes);
  Write(queue, parts_.system_constants.get(), &kept.system_constants,
        sizeof(kept.system_constants));
  Write(queue, parts_.bool_loop_constants.get(), &kept.bool_loop_constants,
        sizeof(kept.bool_loop_constants));
  Write(queue, parts_.fetch_constants.get(), &kept.fetch_constants, sizeof(kept.fetch_constants));
  // Normalized device coordinates span 2 units, so half the viewport turns them into pixels, and
  // the minus sign makes y point down. At 1280x720 this is {640, -360}: a difference of (0.1, 0.1)
  // becomes 64 pixels right and 36 up.
  const FloatConstant ndc_to_pixels = {kept.viewport.width * 0.5f, kept.viewport.height * -0.5f,
                                       0, 0};
  Write(queue, parts_.motion_constants.get(), &ndc_to_pixels, sizeof(ndc_to_pixels));

  gpu::BindingSet* bindings =
      pipeline.binding_cache
          ? parts_.pipeline_cache.BindingSet(pipeline, {}, parts_.device.frames_executed())
          : pipeline.binding.get();
  // Nothing is recorded in this case, and Draw does not count the draw.
  if (!bindings) return false;
  RecordDraw(queue, {.targets = targets,
                     .pipeline = pipeline.pipeline.get(),
                     .bindings = bindings,
                     .viewport = kept.viewport,
                     .scissor = kept.scissor,
                     .index_type = kept.index_type,
                     .indices = kept.indices,
                     .count = kept.count});
  return true;
}

}  // namespace kestrane
