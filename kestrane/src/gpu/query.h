// What the processor learns from the GPU: queries (Device::CreateQuery) and fences
// (Device::CreateFence).
#pragma once

#include <cstdint>
#include <optional>

#include "kestrane/src/gpu/object.h"

namespace kestrane::gpu {

enum class QueryType : uint8_t {
  kOcclusion,  // The samples that passed between Context::BeginQuery and EndQuery.
  kDuration,   // The nanoseconds between the two.
  kTimestamp,  // The GPU's clock at EndQuery, in nanoseconds. It has no begin.
};

// A query may span passes and submissions, and may be begun again while its last use is in flight,
// which gives up that result.
class Query : public Object {
 public:
  // Never waits: nothing until the GPU has finished the submission in which the query ended. Any
  // thread, but not while the context begins or ends this query.
  virtual std::optional<uint64_t> Result() = 0;
};

// A growing value that the GPU reaches (Context::Signal). Any thread.
class Fence : public Object {
 public:
  virtual uint64_t CompletedValue() const = 0;
  // The signal may still be on its way to the context. Returns at once on a lost device.
  virtual void Wait(uint64_t value) = 0;
};

}  // namespace kestrane::gpu
