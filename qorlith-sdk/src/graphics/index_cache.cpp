/*
 * Maps guest index buffers to their converted form and forgets them when the guest writes to their
 * memory. A miss in Lookup records the key in being_built_ and watches the range, the caller
 * converts, and Commit files the result under the key. A write in between clears being_built_, so
 * Commit then drops a result that may be stale.
 */
#include "qorlith-sdk/src/graphics/index_cache.h"

#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/integer_math.h"

namespace qor::graphics {

std::optional<HostIndices> IndexCache::Lookup(const IndexCacheKey& key) {
  // Short buffers are converted faster than their pages can be watched.
  const int32_t min_count = PrimitiveProcessorCacheMinIndicesFlag();
  const bool cacheable =
      min_count >= 0 && key.count != 0 && key.count >= static_cast<uint32_t>(min_count);
  {
    // Clearing being_built_ even for an uncacheable key keeps a later Commit from filing its
    // result under an older key.
    const std::lock_guard lock(mutex_);
    being_built_.reset();
    if (!cacheable) return std::nullopt;
    if (const auto found = entries_.find(key); found != entries_.end()) return found->second;
    being_built_ = key;
  }
  // Runs after the lock is released, since the runtime may be calling OnPhysicalWrite with its own
  // lock held.
  Watch(key.Range());
  return std::nullopt;
}

void IndexCache::Watch(MemoryRange range) {
  if (!invalidation_callback_) {
    invalidation_callback_ = memory_.RegisterPhysicalMemoryInvalidationCallback(
        [](void* self, uint32_t start, uint32_t length, bool exact) {
          return static_cast<IndexCache*>(self)->OnPhysicalWrite(start, length, exact);
        },
        this);
  }
  memory_.EnablePhysicalMemoryAccessCallbacks(range.start, range.length, /*notify_of_writes=*/true,
                                              /*provide_data=*/false);
}

void IndexCache::Commit(const HostIndices& result) {
  const std::lock_guard lock(mutex_);
  const std::optional<IndexCacheKey> key = std::exchange(being_built_, std::nullopt);
  if (!key) return;
  entries_.emplace(*key, result);
  for (const uint32_t index : BucketsOf(key->Range())) {
    if (buckets_[index].empty()) used_buckets_.push_back(index);
    buckets_[index].push_back(*key);
  }
}

void IndexCache::Reset() {
  const std::lock_guard lock(mutex_);
  being_built_.reset();
  entries_.clear();
  for (const uint32_t index : used_buckets_) buckets_[index].clear();
  used_buckets_.clear();
}

void IndexCache::Shutdown() {
  if (!invalidation_callback_) return;
  Reset();
  memory_.UnregisterPhysicalMemoryInvalidationCallback(
      std::exchange(invalidation_callback_, nullptr));
}

std::pair<uint32_t, uint32_t> IndexCache::OnPhysicalWrite(uint32_t start, uint32_t length,
                                                          bool exact) {
  if (length == 0 || start >= xenos::kPhysicalMemorySize) return kNothingDropped;
  uint32_t end = start + std::min(length, xenos::kPhysicalMemorySize - start);
  // An inexact write may be widened to whole buckets: 0x1000 bytes at 0x50000 become 0x40000 to
  // 0x80000.
  if (!exact) {
    start = AlignDown(start, kBucketBytes);
    end = AlignUp(end, kBucketBytes);
  }
  const MemoryRange written{start, end - start};

  const std::lock_guard lock(mutex_);
  if (being_built_ && being_built_->Range().Overlaps(written)) being_built_.reset();
  size_t dropped = 0;
  for (const uint32_t index : BucketsOf(written)) {
    std::erase_if(buckets_[index], [&](const IndexCacheKey& key) {
      if (!key.Range().Overlaps(written)) return false;
      // Erasing a lingering key adds 0, so only real entries count as dropped.
      dropped += entries_.erase(key);
      return true;
    });
  }
  return dropped != 0 ? std::pair(written.start, written.length) : kNothingDropped;
}

}  // namespace qor::graphics
