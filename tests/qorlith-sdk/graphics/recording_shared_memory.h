#pragma once

#include <utility>
#include <vector>

#include "qorlith-sdk/src/graphics/shared_memory.h"

namespace qor::graphics {

// A shared memory without a buffer, which notes what it is asked to upload.
class RecordingSharedMemory : public SharedMemory {
 public:
  using Runs = std::vector<PageRun>;

  explicit RecordingSharedMemory(memory::Memory& memory) : SharedMemory(memory) {
    InitializeBase();
  }

  Runs TakeUploads() { return std::exchange(uploads_, {}); }

 private:
  bool UploadRanges(std::span<const PageRun> page_runs) override {
    for (const PageRun& run : page_runs) {
      WatchRange(run.Address(), run.Bytes(), /*written_by_gpu=*/false);
      uploads_.push_back(run);
    }
    return true;
  }

  Runs uploads_;
};

}  // namespace qor::graphics
