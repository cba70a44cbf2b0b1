// What a buffer or texture may be used for, and what it is being used for now.
#pragma once

#include <cstdint>

namespace kestrane::gpu {

// Flags. Updates, copies and read-backs need none.
enum class Usage : uint8_t {
  kNone = 0,
  // Textures.
  kSampled = 1 << 0,
  kColorTarget = 1 << 1,
  kDepthTarget = 1 << 2,
  // Both: a storage image, or a storage buffer that shaders read or write.
  kStorage = 1 << 3,
  // Buffers.
  kConstants = 1 << 4,
  kIndices = 1 << 5,
  kVertices = 1 << 6,
};

constexpr Usage operator|(Usage a, Usage b) {
  return static_cast<Usage>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

// True when `set` has every flag of `wanted`.
constexpr bool Has(Usage set, Usage wanted) {
  return (set | wanted) == set;
}

// The context tracks one state for each whole resource and puts barriers where it changes.
enum class ResourceState : uint8_t {
  kUndefined,
  kRead,  // A texture is sampled; a buffer is read by shaders, or as indices or vertices.
  kStorage,
  kColorTarget,
  kDepthTarget,
  kCopySource,
  kCopyDest,
  kPresent,
};

}  // namespace kestrane::gpu
