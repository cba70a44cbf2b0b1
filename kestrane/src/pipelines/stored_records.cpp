/*
 * Checks stored records for values that can be used and derives the 64-bit keys that tell them
 * apart. The range checks unpack the modification words and accept only the kinds and limits
 * listed here, so a reader can skip a record before anything is built from it. KeyForDevice then
 * fits a stored key to the device at hand.
 */
#include "kestrane/src/pipelines/stored_records.h"

#include <xxhash.h>

#include "kestrane/src/gpu/device.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"

namespace kestrane {
namespace {

using namespace qor::graphics;

bool IsVertexModification(uint64_t word) {
  const auto modification = VertexModification::Unpack(word);
  // The other kinds translate to tessellation and compute shaders.
  const HostVertexKind kind = modification.host_vertex_kind;
  return modification.user_clip_plane_count <= kMaxUserClipPlanes &&
         (kind == HostVertexKind::kPlain || kind == HostVertexKind::kPointQuads ||
          kind == HostVertexKind::kRectangleQuads);
}

bool IsPixelModification(uint64_t word) {
  return PixelModification::Unpack(word).depth_stencil_mode <= DepthStencilMode::kDepth20e4Rounded;
}

}  // namespace

bool IsInRange(const StoredShader& shader) {
  return shader.type == ShaderKind::kVertex || shader.type == ShaderKind::kPixel;
}

bool IsInRange(const StoredTranslation& translation) {
  if (translation.type == ShaderKind::kVertex)
    return IsVertexModification(translation.modification);
  return translation.type == ShaderKind::kPixel && IsPixelModification(translation.modification);
}

// A pixel hash of 0 means that there is no pixel shader, so its modification word is not looked
// at.
bool IsInRange(const StoredPipeline& pipeline) {
  return IsInRange(pipeline.key) && IsVertexModification(pipeline.vertex_modification) &&
         (pipeline.pixel_hash == 0 || IsPixelModification(pipeline.pixel_modification));
}

uint64_t ShaderRecordKey(ShaderKind type, uint64_t hash) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  // Adding 1 keeps a type of value 0 from leaving the hash unmixed. A vertex and a pixel shader
  // with equal hashes thus get different keys.
  return hash ^ (static_cast<uint64_t>(type) + 1) * kGoldenRatio;
}

uint64_t TranslationRecordKey(const StoredTranslation& translation) {
  const uint64_t fields[] = {static_cast<uint64_t>(translation.type), translation.hash,
                             translation.modification};
  return XXH3_64bits(fields, sizeof fields);
}

// Hashes all 128 bytes, pointers included, so the key's shaders must be null first: an address
// would change the result from run to run.
uint64_t PipelineRecordKey(const StoredPipeline& pipeline) {
  return XXH3_64bits(&pipeline, sizeof pipeline);
}

bool DepthStencilD24S8Supported(const gpu::Device& device) {
  return device.Supports(gpu::Format::kD24UnormS8Uint,
                         gpu::Usage::kDepthTarget | gpu::Usage::kSampled);
}

PipelineKey KeyForDevice(PipelineKey key, const gpu::Device& device) {
  key.vertex_shader = key.pixel_shader = nullptr;
  if (key.depth_format == gpu::Format::kD24UnormS8Uint && !DepthStencilD24S8Supported(device)) {
    key.depth_format = gpu::Format::kD32FloatS8Uint;
  }
  return key;
}

}  // namespace kestrane
