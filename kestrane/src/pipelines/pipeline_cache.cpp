// How pipelines are made. What they are drawn with is in pipeline_bindings.cpp.

#include "kestrane/src/pipelines/pipeline_cache.h"

#include <fmt/format.h>

#include <algorithm>

#include "kestrane/src/device/options.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::SpirvShader;

uint64_t HashOf(const PipelineCache::Pipeline& pipeline, size_t stage) {
  const SpirvShader* shader = pipeline.stages[stage].shader;
  return shader ? shader->ucode_hash() : 0;
}

std::string ShadersText(const PipelineCache::Pipeline& pipeline) {
  return fmt::format("VS {:016X}, PS {:016X}", HashOf(pipeline, kVertexStage),
                     HashOf(pipeline, kPixelStage));
}

uint32_t FetchSlotMask(const PipelineCache::Pipeline& pipeline) {
  uint32_t mask = 0;
  for (const PipelineCache::Stage& stage : pipeline.stages) {
    if (stage.shader) mask |= stage.shader->analysis().constants.fetch_constant_mask;
  }
  return mask;
}

// A constant has four floats, 16 bytes. At least one is reserved, so a stage without float
// constants or without a shader gets 16 bytes rather than 0; ten constants take 160.
uint64_t FloatConstantBytes(const PipelineCache::Stage& stage) {
  const uint32_t count = stage.shader ? stage.shader->analysis().constants.float_count : 0;
  return std::max(count, 1u) * 4 * sizeof(float);
}

}  // namespace

void PipelineCache::Initialize(gpu::Device& device, const ConstantBuffers& buffers,
                               bool link_from_parts) {
  device_ = &device;
  buffers_ = buffers;
  binding_cache_ = cvars::kestrane_binding_cache();
  link_from_parts_ = link_from_parts;
  // The settings above are stored before this exit because they are used without a signature too.
  // While `signature_` is null, DescribePipeline leaves the layout unset.
  if (!cvars::kestrane_resource_signature()) return;

  signature_ =
      device.CreateBindingLayout("Kestrane game pipelines", SharedLayoutResources(device.limits()));
  if (!signature_) {
    QOR_LOG_ERROR(
        "[kestrane] could not create the game pipelines' resource signature (D131); each pipeline "
        "gets its own layout");
    return;
  }
  const StagePlaces& vertex = kStagePlaces[kVertexStage];
  const StagePlaces& pixel = kStagePlaces[kPixelStage];
  QOR_LOG_INFO(
      "[kestrane] game pipelines: one resource signature, {} textures and {} samplers per pixel "
      "shader, {} and {} per vertex shader (D131)",
      pixel.textures, pixel.samplers, vertex.textures, vertex.samplers);
}

PipelineCache::Pipeline* PipelineCache::Get(const PipelineKey& key,
                                            const SpirvShader& vertex_shader,
                                            const SpirvShader* pixel_shader, bool* created,
                                            Kind kind) {
  // `pipeline` refers to the entry in the table, which is good until the next insertion, so Create
  // must not add to `pipelines_`. If creation fails the entry stays null, and later calls return
  // null without trying again. For a known key the shaders and the kind are not looked at.
  const auto [pipeline, is_new] = pipelines_.FindOrInsert(key);
  if (is_new) {
    const auto start = Timing::Clock::now();
    pipeline = Create(key, vertex_shader, pixel_shader, kind);
    creation_stats_.AddSince(start);
  }
  if (created) *created = is_new && pipeline;
  return pipeline.get();
}

gpu::GraphicsPipelineDesc PipelineCache::DescribePipeline(const PipelineKey& key, Kind kind,
                                                          std::string name) const {
  gpu::GraphicsPipelineDesc desc = DescribeKey(key);
  desc.name = std::move(name);
  desc.options.cache = pipeline_state_cache_;
  desc.options.asynchronous = true;
  // A motion pipeline, or a draw with a shader that does not fit the signature, gets a layout of
  // its own. Linking from parts is requested only along with the signature.
  if (signature_ && kind == Kind::kDraw && ShaderFitsSignature(key.vertex_shader) &&
      ShaderFitsSignature(key.pixel_shader)) {
    desc.options.layout = signature_;
    desc.options.link_from_parts = link_from_parts_;
  }
  return desc;
}

std::unique_ptr<PipelineCache::Pipeline> PipelineCache::Create(const PipelineKey& key,
                                                               const SpirvShader& vertex_shader,
                                                               const SpirvShader* pixel_shader,
                                                               Kind kind) {
  const bool is_draw = kind == Kind::kDraw;
  // The key's entry is already in the table, so the first pipeline is number 1. Draw and motion
  // pipelines share the count.
  const gpu::GraphicsPipelineDesc desc = DescribePipeline(
      key, kind,
      fmt::format("Kestrane {} pipeline {}", is_draw ? "draw" : "motion", pipelines_.size()));

  auto pipeline = std::make_unique<Pipeline>();
  pipeline->kind = kind;
  // Taken from the description rather than from `signature_`, since this pipeline may not have
  // been given it; FindSlots chooses its names by this.
  pipeline->uses_signature = static_cast<bool>(desc.options.layout);
  pipeline->binding_cache = is_draw && binding_cache_;
  // Stored as plain pointers, so the shaders must live as long as the pipeline uses them.
  pipeline->stages[kVertexStage].shader = &vertex_shader;
  pipeline->stages[kPixelStage].shader = pixel_shader;
  pipeline->fetch_slot_mask = FetchSlotMask(*pipeline);
  // Without its buffers the pipeline is not made, and both failures end in the error below.
  if (CreateFloatConstants(*pipeline)) pipeline->pipeline = device_->CreateGraphicsPipeline(desc);
  if (!pipeline->pipeline) {
    QOR_LOG_ERROR("[kestrane] could not create {} ({})", desc.name, ShadersText(*pipeline));
    return nullptr;
  }
  if (is_draw) CountLayout(*pipeline);
  return pipeline;
}

// Stops at the first buffer that fails. A motion pipeline gets a second vertex buffer of the same
// size, for the constants of the last frame.
bool PipelineCache::CreateFloatConstants(Pipeline& pipeline) const {
  const auto create = [&](gpu::Ref<gpu::Buffer>& buffer, std::string_view name,
                          const Stage& stage) {
    buffer = device_->CreateConstantBuffer(name, FloatConstantBytes(stage));
    return static_cast<bool>(buffer);
  };
  auto& [vertex, pixel] = pipeline.stages;
  return create(vertex.float_constants, "Kestrane VS float constants", vertex) &&
         create(pixel.float_constants, "Kestrane PS float constants", pixel) &&
         (pipeline.kind != Kind::kMotion ||
          create(pipeline.previous_float_constants, "Kestrane VS float constants, last frame",
                 vertex));
}

void PipelineCache::CountLayout(const Pipeline& pipeline) {
  // The second count rises just when a signature exists, and the warning comes when it reaches 1,
  // so it names the first such pipeline alone.
  if (pipeline.uses_signature) {
    ++signature_pipelines_;
  } else if (signature_ && ++own_layout_pipelines_ == 1) {
    QOR_LOG_WARN(
        "[kestrane] {} has a layout of its own: VS {:016X} or PS {:016X} has more textures or "
        "samplers than the game pipelines' resource signature (D131)",
        pipeline.pipeline->name(), HashOf(pipeline, kVertexStage), HashOf(pipeline, kPixelStage));
  }
}

// False means either still compiling or failed for good; `failed` tells them apart. After a
// failure later calls return at once, so the error is logged once. Call it while the pipeline is
// not yet ready, since a further call would prepare the bindings again.
bool PipelineCache::BecomeReady(Pipeline& pipeline) {
  if (pipeline.failed) return false;
  const gpu::PipelineStatus status = pipeline.pipeline->status();
  if (status == gpu::PipelineStatus::kCompiling) return false;

  if (status != gpu::PipelineStatus::kReady) {
    QOR_LOG_ERROR("[kestrane] {} failed to compile ({})", pipeline.pipeline->name(),
                  ShadersText(pipeline));
  } else if (PrepareBindings(pipeline)) {
    pipeline.ready = true;
  } else {
    QOR_LOG_ERROR("[kestrane] {}: no shader resource binding", pipeline.pipeline->name());
  }
  pipeline.failed = !pipeline.ready;
  return pipeline.ready;
}

gpu::Ref<gpu::Pipeline> PipelineCache::MakeSpecializedPipeline(const PipelineKey& key,
                                                               gpu::Shader& pixel_shader) {
  const auto start = Timing::Clock::now();
  PipelineKey specialized = key;
  specialized.pixel_shader = &pixel_shader;
  const gpu::GraphicsPipelineDesc desc =
      DescribePipeline(specialized, Kind::kDraw,
                       fmt::format("Kestrane specialized pipeline {}", specialized_pipelines_ + 1));
  gpu::Ref<gpu::Pipeline> pipeline;
  // Made only on the shared signature; if one of the two shaders does not fit it, the result is
  // null. The number in the name counts successes, so a failed attempt's number is used again.
  if (desc.options.layout) pipeline = device_->CreateGraphicsPipeline(desc);
  if (pipeline) ++specialized_pipelines_;
  creation_stats_.AddSince(start);
  return pipeline;
}

bool PipelineCache::VariantReady(Variant& variant) {
  // A final state or a missing pipeline ends the query here, so the status is read just while the
  // outcome is open.
  if (variant.ready || variant.failed || !variant.pipeline) return variant.ready;
  const gpu::PipelineStatus status = variant.pipeline->status();
  variant.ready = status == gpu::PipelineStatus::kReady;
  variant.failed = status == gpu::PipelineStatus::kFailed;
  // The exchange is reached only after a failure; it sets the flag and returns its old value, so
  // the first failed variant is the one logged.
  if (variant.failed && !std::exchange(variant_failure_logged_, true)) {
    QOR_LOG_WARN(
        "[kestrane] {} failed to compile; its draws keep the generic pipeline (D146; not logged "
        "again)",
        variant.pipeline->name());
  }
  return variant.ready;
}

}  // namespace kestrane
