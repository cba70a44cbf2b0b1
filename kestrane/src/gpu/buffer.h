// A GPU buffer, from Device::CreateBuffer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kestrane/src/gpu/object.h"
#include "kestrane/src/gpu/usage.h"

namespace kestrane::gpu {

struct BufferDesc {
  std::string name{};
  uint64_t size = 0;
  Usage usage = Usage::kNone;
  // For constants, vertices and indices that are rewritten all the time. The buffer has no memory
  // of its own: each Context::Map gives it a fresh piece of the frame's ring, so its contents are
  // lost at Context::FinishFrame. It cannot be a storage buffer, nor take part in copies.
  bool dynamic = false;
};

class Buffer : public Object {
 public:
  const BufferDesc& desc() const { return desc_; }
  uint64_t size() const { return desc_.size; }
  // Only for the thread that has the context.
  ResourceState state() const { return state_; }

 protected:
  explicit Buffer(BufferDesc desc) : desc_(std::move(desc)) {}

  ResourceState state_ = ResourceState::kUndefined;

 private:
  const BufferDesc desc_;
};

// A view of some bytes of a buffer. A plain value: it does not keep the buffer alive.
struct BufferRange {
  static constexpr uint64_t kToEnd = ~uint64_t{0};

  Buffer* buffer = nullptr;
  uint64_t offset = 0;  // To bind a range, keep this a multiple of 256.
  uint64_t size = kToEnd;  // Shaders see no more than Limits::max_storage_buffer_range of it.
};

}  // namespace kestrane::gpu
