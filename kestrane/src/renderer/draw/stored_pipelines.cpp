/*
 * Brings back the shaders and pipelines that earlier runs recorded. OpenStorage starts all
 * translations and queues the pipelines, and EndFrame works through the queue in portions as the
 * translations finish. Each entry leaves the queue when its pipeline has been requested or proves
 * unusable, so the queue empties once and stays empty unless a storage is opened again.
 */
#include "kestrane/src/renderer/draw/stored_pipelines.h"

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr uint32_t kMaxRequestsPerFrame = 64;

}  // namespace

void StoredPipelines::OpenStorage(const platform::Path& path, const gpu::Device& device,
                                  size_t driver_cache_bytes) {
  StoredRecords records;
  if (!storage_.Open(path, records)) return;

  // The order matters: translations and pipelines name their shaders by hash, and Find must
  // already know them. Records whose shader is missing are skipped.
  for (const StoredShader& shader : records.shaders) {
    shaders_.GetByMicrocode(shader.type, shader.ucode);
  }
  for (const StoredTranslation& translation : records.translations) {
    if (GuestShader* shader = shaders_.Find(translation.type, translation.hash)) {
      shaders_.HostShader(*shader, translation.modification);
    }
  }
  for (const StoredPipeline& pipeline : records.pipelines) Add(pipeline, device);
  shaders_.set_storage(&storage_);

  stored_count_ = waiting_.size();
  storage_opened_at_ = Timing::Clock::now();
  QOR_LOG_INFO(
      "[kestrane] pipeline storage {}: {} shaders, {} translations and {} pipelines from earlier "
      "runs; pipeline cache {} KB",
      platform::Utf8FromPath(path), records.shaders.size(), records.translations.size(),
      records.pipelines.size(), driver_cache_bytes >> 10);
}

void StoredPipelines::Add(const StoredPipeline& record, const gpu::Device& device) {
  const bool has_pixel_shader = record.pixel_hash != 0;
  GuestShader* vertex = shaders_.Find(ShaderKind::kVertex, record.vertex_hash);
  GuestShader* pixel =
      has_pixel_shader ? shaders_.Find(ShaderKind::kPixel, record.pixel_hash) : nullptr;
  // A pixel hash of 0 means a pipeline without a pixel shader, which is kept. One that names a
  // pixel shader that is not found is dropped.
  if (!vertex || (has_pixel_shader && !pixel)) return;

  // The answers are ignored here; Request asks for them again once the frames run.
  shaders_.HostShader(*vertex, record.vertex_modification);
  if (pixel) shaders_.HostShader(*pixel, record.pixel_modification);
  waiting_.push_back({vertex, record.vertex_modification, pixel, record.pixel_modification,
                      KeyForDevice(record.key, device)});
}

void StoredPipelines::EndFrame() {
  if (!waiting_.empty()) PrepareStored();
  if (storage_.storing()) storage_.Flush();
}

void StoredPipelines::PrepareStored() {
  uint32_t requests = 0;
  // The index moves on past entries that are still translating. Any other is replaced by the last
  // one, so the same index is looked at again: with A, B, C and A requested, C takes its place and
  // comes next. Unusable entries do not count towards the 64.
  for (size_t i = 0; i < waiting_.size() && requests < kMaxRequestsPerFrame;) {
    const Outcome outcome = Request(waiting_[i]);
    if (outcome == Outcome::kTranslating) {
      ++i;
      continue;
    }
    if (outcome == Outcome::kRequested) ++requests;
    waiting_[i] = waiting_.back();
    waiting_.pop_back();
  }
  // EndFrame calls this with a queue that is not empty, so the message below appears once, when
  // the last entry goes.
  if (!waiting_.empty()) return;

  QOR_LOG_INFO(
      "[kestrane] pipeline storage: the {} stored pipelines created in {:.0f} ms after the first "
      "draw (their compilation continues on DiligentCore's threads); {} pipelines with the "
      "resource signature, {} with their own layout (D131)",
      stored_count_, Timing::MillisecondsSince(storage_opened_at_),
      pipelines_.signature_pipelines(), pipelines_.own_layout_pipelines());
}

StoredPipelines::Outcome StoredPipelines::Request(StoredEntry& entry) {
  const HostShaderAnswer vertex = shaders_.HostShader(*entry.vertex, entry.vertex_modification);
  const HostShaderAnswer pixel = entry.pixel
                                     ? shaders_.HostShader(*entry.pixel, entry.pixel_modification)
                                     : HostShaderAnswer{};
  if (vertex.pending || pixel.pending) return Outcome::kTranslating;
  if (!vertex.shader || (entry.pixel && !pixel.shader)) return Outcome::kUnusable;

  // The stored record cannot know this run's shader objects, so they go into the key before the
  // pipeline is looked up. The pixel shader stays null when the entry has none.
  entry.key.vertex_shader = vertex.shader;
  entry.key.pixel_shader = pixel.shader;
  pipelines_.Get(entry.key, *entry.vertex, entry.pixel);
  return Outcome::kRequested;
}

}  // namespace kestrane
