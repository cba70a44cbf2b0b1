/*
 * Reserves address space for the whole of physical memory, then backs it in 64 KB chunks as pages
 * are asked for. CommitCopy and Page dereference memory_, so they may be called only while
 * exists() is true.
 */
#include "kestrane/src/resources/page_copy.h"

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {

using qor::graphics::xenos::kPhysicalMemorySize;

void PageCopy::Reserve() {
  auto reserved = platform::ReservedMemory::Create(kPhysicalMemorySize);
  if (reserved) {
    memory_.emplace(std::move(*reserved));
    return;
  }
  QOR_LOG_WARN(
      "[kestrane] could not reserve {} MB for the unwatched pages' copy: they are compared by hash",
      kPhysicalMemorySize >> 20);
}

bool PageCopy::CommitCopy(uint32_t page) {
  const size_t chunk = page * platform::kPageSize / kChunkBytes;
  if (committed_[chunk]) return true;
  if (const std::error_code error = memory_->Commit(chunk * kChunkBytes, kChunkBytes)) {
    QOR_LOG_WARN(
        "[kestrane] could not commit memory for the unwatched pages' copy: they are compared by "
        "hash from now on");
    // The reservation takes the earlier chunks with it; without clearing the bits too,
    // committed_bytes() would still count them.
    memory_.reset();
    committed_.reset();
    return false;
  }
  committed_.set(chunk);
  return true;
}

}  // namespace kestrane
