// Remembers what became of a guest index buffer, so that it is scanned and converted once a frame
// however often it is drawn. A guest write to the buffer drops its entry.
//
// Everything but OnPhysicalWrite belongs to the thread that processes draws.

#pragma once

#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/memory/memory.h"
#include "qorlith-sdk/src/graphics/pages.h"
#include "qorlith-sdk/src/graphics/processed_draw.h"

namespace qor::graphics {

// A guest index buffer, with everything that shapes what is made of it.
struct IndexCacheKey {
  uint32_t base = 0;
  uint32_t count = 0;
  xenos::IndexFormat format = {};
  xenos::Endian endian = {};
  std::optional<uint32_t> reset_index;  // In the guest's byte order.
  xenos::PrimitiveType converted_from = xenos::PrimitiveType::kNone;
  bool copy_24_bit = false;

  MemoryRange Range() const { return {base, count * xenos::IndexSize(format)}; }
  bool operator==(const IndexCacheKey&) const = default;
};

class IndexCache {
 public:
  explicit IndexCache(memory::Memory& memory) : memory_(memory) {}
  ~IndexCache() { Shutdown(); }

  // After a miss the buffer is watched: read it only then, and pass the result to Commit.
  std::optional<HostIndices> Lookup(const IndexCacheKey& key);
  // Keeps the result of the last miss, unless the guest has written to the buffer since.
  void Commit(const HostIndices& result);

  void Reset();
  // Also stops listening to guest writes, until the next miss.
  void Shutdown();

  // The runtime's invalidation callback.
  std::pair<uint32_t, uint32_t> OnPhysicalWrite(uint32_t start, uint32_t length, bool exact);

 private:
  // No index buffer is larger, so an entry is filed under at most two buckets.
  static constexpr uint32_t kBucketBytes = 256 << 10;

  struct KeyHash {
    size_t operator()(const IndexCacheKey& key) const {
      return uint64_t{key.count} << 32 | key.base;
    }
  };

  static auto BucketsOf(MemoryRange range) {
    return std::views::iota(range.start / kBucketBytes,
                            (range.start + range.length - 1) / kBucketBytes + 1);
  }
  void Watch(MemoryRange range);

  memory::Memory& memory_;
  void* invalidation_callback_ = nullptr;

  // The runtime calls in with its own lock held, so it is never called with this one held.
  std::mutex mutex_;
  std::optional<IndexCacheKey> being_built_;
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::unordered_map<IndexCacheKey, HostIndices, KeyHash> entries_{&pool_};
  // The key of a dropped entry may linger in its other bucket, which does no harm.
  std::vector<std::vector<IndexCacheKey>> buckets_{xenos::kPhysicalMemorySize / kBucketBytes};
  std::vector<uint32_t> used_buckets_;
};

}  // namespace qor::graphics
