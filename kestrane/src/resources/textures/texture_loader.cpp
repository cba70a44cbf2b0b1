/*
 * Records the compute work that fills a host texture from guest memory. CreatePipelines has to run
 * first, as RecordLoad refuses a kind without a pipeline. RecordLoad gets its dispatches and
 * copies from PlanLoad, checks the source ranges, sees that the load buffer is large enough and
 * hands a LoadOperation to the queue. That operation dispatches into the load buffer and then
 * copies from it to the texture. Loads share the buffer and each binds it from offset 0, so the
 * copies of one load must be recorded before the dispatches of the next.
 */
#include "kestrane/src/resources/textures/texture_loader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kestrane/src/device/record_queue.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/textures/load_plan.h"
#include "kestrane/src/resources/textures/load_shaders.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/integer_math.h"

namespace kestrane {
namespace {

using qor::graphics::MemoryRange;
using qor::graphics::TexturePart;

constexpr uint64_t kMinLoadBufferBytes = 4 << 20;
constexpr uint32_t kSourceElementBytes = 16;

std::vector<uint32_t> SpirvOf(const LoadShader& shader) {
  const std::span<const uint8_t> bytes =
      common::FindEmbeddedFile(TextureLoadShaders(), shader.name)->bytes;
  std::vector<uint32_t> words(bytes.size() / sizeof(uint32_t));
  // Copied, not cast, because the embedded bytes need not be aligned for uint32_t.
  std::memcpy(words.data(), bytes.data(), std::span(words).size_bytes());
  return words;
}

}  // namespace

// It may run later on the record thread, when the texture has been evicted or the load buffer
// replaced, so it keeps them alive. GuestMemory flushes the queue before its buffer goes.
struct TextureLoader::LoadOperation {
  // A copy of the table's entry, whose references keep the pipeline and its binding set alive as
  // well.
  LoadPipeline load;
  gpu::Ref<gpu::Buffer> load_buffer;
  gpu::Ref<gpu::Texture> texture;
  gpu::BufferRange base;
  gpu::BufferRange mips;
  LoadPlan plan;

  void operator()(gpu::Context& context) const {
    context.SetPipeline(load.pipeline.get());
    context.SetBindings(load.bindings.get());
    load.bindings->Set(load.dest, gpu::BufferRange{load_buffer.get(), 0, plan.buffer_bytes});
    for (const LoadDispatch& dispatch : plan.dispatches) {
      // The base and the mips lie in separate guest ranges, so the source is chosen anew for each
      // dispatch. RecordLoad has made sure that each requested part has a buffer.
      load.bindings->Set(load.source, dispatch.source == TexturePart::kBase ? base : mips);
      context.SetPushConstants(&dispatch.constants, sizeof(dispatch.constants));
      context.Dispatch(dispatch.groups.width, dispatch.groups.height, dispatch.groups.depth);
    }
    // Or the set would keep this buffer after a larger one has replaced it.
    load.bindings->Clear(load.dest);
    for (const LoadCopy& copy : plan.copies) {
      context.CopyBufferToTexture(*load_buffer, copy.offset, copy.layout, *texture, copy.region);
    }
  }
};

TextureLoader::TextureLoader(GuestMemory& guest_memory, gpu::Device& device, RecordQueue& queue)
    : guest_memory_(guest_memory), device_(device), queue_(queue) {}

void TextureLoader::CreatePipelines() {
  for (const LoadShader& shader : LoadShaders()) {
    // A failure leaves an empty entry, which Available reports, and the remaining kinds are still
    // made.
    load_pipelines_[static_cast<size_t>(shader.kind)] = CreatePipeline(shader);
  }
}

TextureLoader::LoadPipeline TextureLoader::CreatePipeline(const LoadShader& load_shader) {
  constexpr gpu::ShaderStage kStage = gpu::ShaderStage::kCompute;
  const std::string_view name = load_shader.name;
  const gpu::Ref<gpu::Shader> shader = device_.CreateShader(kStage, SpirvOf(load_shader), name);
  if (!shader) {
    QOR_LOG_ERROR("[kestrane] texture load shader {}: DiligentCore did not accept it", name);
    return {};
  }
  const gpu::Ref<gpu::Pipeline> pipeline =
      device_.CreateComputePipeline({.name = fmt::format("Kestrane {}", name), .shader = shader});
  if (!pipeline) {
    QOR_LOG_ERROR("[kestrane] texture load pipeline {}: DiligentCore did not create it", name);
    return {};
  }
  gpu::BindingLayout& layout = pipeline->layout();
  // These names must match the resources declared in the load shaders; renaming one there makes
  // the kind unavailable.
  const gpu::Slot dest = layout.Find(kStage, "XeTextureLoadDest");
  const gpu::Slot source = layout.Find(kStage, "XeTextureLoadSource");
  if (dest == gpu::kNoSlot || source == gpu::kNoSlot) {
    QOR_LOG_ERROR("[kestrane] texture load pipeline {}: resources not found by name", name);
    return {};
  }
  return {pipeline, layout.CreateSet(), dest, source};
}

bool TextureLoader::Available(LoadKind kind) const {
  // kNone is the length of the table, so it must be ruled out before the kind serves as an index.
  return kind != LoadKind::kNone && load_pipelines_[static_cast<size_t>(kind)].pipeline;
}

bool TextureLoader::RecordLoad(const HostTexture& texture, qor::graphics::TextureParts parts,
                               const HostFormat& format) {
  if (!Available(format.load_kind)) return false;
  LoadPlan plan = PlanLoad(texture, parts, format);
  // Nothing to convert counts as success; the ranges are not looked at and the counters stay as
  // they are.
  if (plan.buffer_bytes == 0) return true;

  const gpu::BufferRange base = MakeSourceView(texture.GuestRange(TexturePart::kBase));
  const gpu::BufferRange mips = MakeSourceView(texture.GuestRange(TexturePart::kMips));
  // A view without a buffer matters only for a part that was asked for; a base-only load may have
  // an empty mip range.
  if ((parts.base && !base.buffer) || (parts.mips && !mips.buffer)) return false;
  if (!ReserveLoadBuffer(plan.buffer_bytes)) return false;

  // The refusals all lie above, so a false result leaves both counters and the queue untouched.
  ++loads_;
  bytes_loaded_ += plan.buffer_bytes;
  guest_memory_.TransitionBuffer();
  queue_.Run(LoadOperation{load_pipelines_[static_cast<size_t>(format.load_kind)], load_buffer_,
                           texture.texture(), base, mips, std::move(plan)});
  return true;
}

bool TextureLoader::ReserveLoadBuffer(uint64_t bytes) {
  if (bytes > device_.limits().max_storage_buffer_range) return false;
  if (load_buffer_ && load_buffer_->size() >= bytes) return true;
  // Dropped first, so that this reference does not hold the old memory while the larger buffer is
  // made; operations still queued hold their own. If the creation fails the pointer stays null,
  // and the next load tries again.
  load_buffer_ = nullptr;
  // Sizes are powers of two, so slowly growing requests seldom need a new buffer: 5 MiB gets 8
  // MiB, and 100 KiB gets the minimum of 4 MiB.
  load_buffer_ = device_.CreateBuffer({.name = "Kestrane texture load",
                                       .size = std::max(std::bit_ceil(bytes), kMinLoadBufferBytes),
                                       .usage = gpu::Usage::kStorage});
  return static_cast<bool>(load_buffer_);
}

gpu::BufferRange TextureLoader::MakeSourceView(MemoryRange range) const {
  // Rounded up before the checks, so that the limit is tested against the length that is really
  // bound: 100 bytes become 112. An empty range stays at 0 and is refused.
  range.length = qor::graphics::AlignUp(range.length, kSourceElementBytes);
  if (range.length == 0 || !range.InPhysicalMemory() ||
      range.length > device_.limits().max_storage_buffer_range) {
    return {};
  }
  return {&guest_memory_.buffer(), range.start, range.length};
}

}  // namespace kestrane
