// The pipelines of earlier runs. Their shaders are translated as soon as the title's storage file
// is open, and the pipelines are then asked for over the first frames, so that most are compiled
// before the game draws with them. What is new in this run is added to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/pipelines/shader_cache.h"

namespace kestrane {

class StoredPipelines {
 public:
  StoredPipelines(ShaderCache& shaders, PipelineCache& pipelines)
      : shaders_(shaders), pipelines_(pipelines) {}

  // Without this, or when the file cannot be used (which is logged), the rest does nothing.
  // `driver_cache_bytes` is only for the log.
  void OpenStorage(const platform::Path& path, const gpu::Device& device,
                   size_t driver_cache_bytes);

  void Record(const StoredPipeline& pipeline) {
    if (storage_.storing()) storage_.RecordPipeline(pipeline);
  }
  // Asks for some more of the stored pipelines, and writes what the frame recorded.
  void EndFrame();
  bool all_requested() const { return waiting_.empty(); }

 private:
  struct StoredEntry {
    GuestShader* vertex = nullptr;
    uint64_t vertex_modification = 0;
    GuestShader* pixel = nullptr;  // The pipeline may have none.
    uint64_t pixel_modification = 0;
    PipelineKey key;
  };

  enum class Outcome { kRequested, kTranslating, kUnusable };

  void Add(const StoredPipeline& record, const gpu::Device& device);
  void PrepareStored();
  Outcome Request(StoredEntry& entry);

  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  PipelineStorage storage_;
  std::vector<StoredEntry> waiting_;
  size_t stored_count_ = 0;
  Timing::Clock::time_point storage_opened_at_;
};

}  // namespace kestrane
