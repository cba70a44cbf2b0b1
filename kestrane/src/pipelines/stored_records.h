// Shaders, translations and pipelines as the pipeline files remember them.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrane/src/pipelines/pipeline_key.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"

namespace kestrane {

namespace gpu {
class Device;
}

struct StoredShader {
  qor::graphics::ShaderKind type{};
  uint64_t hash = 0;
  std::vector<uint32_t> ucode;  // In the guest's byte order.
};

struct StoredTranslation {
  qor::graphics::ShaderKind type{};
  uint64_t hash = 0;
  uint64_t modification = 0;
};

// Files hold it byte for byte, with the key's shaders null.
struct StoredPipeline {
  uint64_t vertex_hash = 0;
  uint64_t vertex_modification = 0;
  uint64_t pixel_hash = 0;  // 0 without a pixel shader.
  uint64_t pixel_modification = 0;
  PipelineKey key;
};
static_assert(sizeof(StoredPipeline) == 128);

struct StoredRecords {
  std::vector<StoredShader> shaders;
  std::vector<StoredTranslation> translations;
  std::vector<StoredPipeline> pipelines;
};

// Whether the record is safe to hand to the translator and the device. Whatever reads a file skips
// the others.
bool IsInRange(const StoredShader& shader);
bool IsInRange(const StoredTranslation& translation);
bool IsInRange(const StoredPipeline& pipeline);

// The keys by which the pipeline files tell records apart: one for each shader (type and hash),
// translation, and pipeline with its key's shaders null.
uint64_t ShaderRecordKey(qor::graphics::ShaderKind type, uint64_t hash);
uint64_t TranslationRecordKey(const StoredTranslation& translation);
uint64_t PipelineRecordKey(const StoredPipeline& pipeline);

bool DepthStencilD24S8Supported(const gpu::Device& device);
// A stored key as this device's draws would have it, still without shaders.
PipelineKey KeyForDevice(PipelineKey key, const gpu::Device& device);

}  // namespace kestrane
