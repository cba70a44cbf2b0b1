// Rewrites guest index buffers that the host cannot draw as they are. Indices keep the guest's byte
// order wherever the host takes all 32 bits of an index; the vertex shader swaps them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qorlith-sdk/src/graphics/index_cache.h"
#include "qorlith-sdk/src/graphics/processed_draw.h"

namespace qor::graphics {

// How many indices `count` vertices of a fan, line loop or quad list take as a triangle list, line
// strip or triangle list.
uint32_t ConvertedIndexCount(xenos::PrimitiveType type, uint32_t count);

// Where converted indices go.
class ConvertedIndexAllocator {
 public:
  // Writable memory for `index_count` indices that lasts to the end of the frame, or null when
  // there is no room. `handle` is how the draw finds them. With `coalign` the memory should agree
  // with `guest_address` modulo 16, as far as the alignment of an index allows.
  virtual void* RequestHostConvertedIndexBufferForCurrentFrame(xenos::IndexFormat format,
                                                               uint32_t index_count, bool coalign,
                                                               uint32_t guest_address,
                                                               size_t& handle) = 0;

 protected:
  ~ConvertedIndexAllocator() = default;
};

// A run of indices between two reset indices.
struct ResetSegment {
  uint32_t first;
  uint32_t count;
};

class IndexConverter {
 public:
  explicit IndexConverter(ConvertedIndexAllocator& allocator) : allocator_(allocator) {}

  // Does what the key asks for: converts its primitive type if it names one, else cuts the indices
  // to 24 bits if it says so, else replaces its reset index with the host's. `data` are the guest's
  // indices. Nothing when the allocator has no room.
  std::optional<HostIndices> Convert(const IndexCacheKey& key, const void* data,
                                     bool full_32bit_indices);

 private:
  ConvertedIndexAllocator& allocator_;
  std::vector<ResetSegment> segments_;  // Scratch, kept for its capacity.
};

}  // namespace qor::graphics
