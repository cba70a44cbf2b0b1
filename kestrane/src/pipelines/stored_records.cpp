#include "kestrane/src/pipelines/stored_records.h"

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

bool IsInRange(const StoredPipeline& pipeline) {
  return IsInRange(pipeline.key) && IsVertexModification(pipeline.vertex_modification) &&
         (pipeline.pixel_hash == 0 || IsPixelModification(pipeline.pixel_modification));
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
