// Buffers with memory behind them, and the two kinds of memory that the context writes into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kestrane/src/gpu/vulkan/core.h"
#include "kestrane/src/gpu/vulkan/recycler.h"

namespace kestrane::gpu::vulkan {

constexpr uint64_t AlignUp(uint64_t value, uint64_t power_of_two) {
  return (value + power_of_two - 1) & ~(power_of_two - 1);
}

// A VkBuffer and its allocation, retired together.
class BufferMemory {
 public:
  enum class Place : uint8_t { kDevice, kUpload, kReadBack };

  // Null on failure. It can always be copied from and to.
  static std::unique_ptr<BufferMemory> Create(CorePtr core, uint64_t size, Usage usage,
                                              Place place);
  explicit BufferMemory(CorePtr core) : core_(std::move(core)) {}
  BufferMemory(const BufferMemory&) = delete;
  ~BufferMemory();

  VkBuffer handle() const { return handle_; }
  // Null for Place::kDevice.
  uint8_t* mapped() const { return mapped_; }

 private:
  CorePtr core_;
  VkBuffer handle_ = VK_NULL_HANDLE;
  VmaAllocation allocation_ = nullptr;
  uint8_t* mapped_ = nullptr;
};

// Memory that the processor may write and the GPU read.
struct HostSpan {
  VkBuffer buffer;
  uint64_t offset;
  uint8_t* bytes;
};

// The source of uploads. A piece is good for the submission being recorded.
class StagingMemory {
 public:
  static constexpr uint64_t kChunkSize = uint64_t{4} << 20;

  // In memory that the processor writes once (BufferMemory::Place::kUpload), or that it may also
  // read back from its cache (kReadBack).
  explicit StagingMemory(CorePtr core, BufferMemory::Place place = BufferMemory::Place::kUpload)
      : core_(std::move(core)), place_(place), chunks_(*core_) {}

  std::optional<HostSpan> Allocate(uint64_t size);
  // Call before each submission.
  void Close();
  // Gives back what a burst of uploads left behind.
  void Trim();

 private:
  CorePtr core_;
  BufferMemory::Place place_;
  Recycler<std::unique_ptr<BufferMemory>> chunks_;
  std::unique_ptr<BufferMemory> current_;
  uint64_t used_ = 0;
};

// The memory behind dynamic buffers: one VkBuffer, so that a descriptor needs only a new offset.
// It is handed out in pages, lowest first, so that only as much is touched as the frames need.
class DynamicHeap {
 public:
  DynamicHeap(CorePtr core, uint64_t size);

  bool valid() const { return memory_ != nullptr; }
  VkBuffer handle() const { return memory_->handle(); }
  uint8_t* mapped() const { return memory_->mapped(); }

  // An offset that is good until FinishFrame. Nothing when this frame alone has filled the heap.
  std::optional<uint32_t> Allocate(uint64_t size) {
    if (const auto offset = AllocateInTaken(size)) return offset;
    if (!TakePages(AlignUp(size, alignment_))) return std::nullopt;
    return AllocateInTaken(size);
  }
  // Allocate without taking pages: nothing when those already taken have no room.
  std::optional<uint32_t> AllocateInTaken(uint64_t size) {
    size = AlignUp(size, alignment_);
    if (end_ - next_ < size) return std::nullopt;
    const uint64_t offset = std::exchange(next_, next_ + size);
    WriteAhead(offset, size);
    return static_cast<uint32_t>(offset);
  }
  // Call after the frame's last submission.
  void FinishFrame();

 private:
  // Allocations follow one another, and the lines that they write were last read by the GPU: a
  // store that must first fetch its line makes the processor wait, and the stores after it too.
  // So each line of the pages taken is asked for once, a few draws before an allocation reaches
  // it (TakePages asks for the first lines of its run at once): also those of an allocation that
  // a draw writes only in part, as it does its fetch constants, whose stores the processor's own
  // prefetching does not foresee.
  static constexpr uint64_t kAheadBytes = 4096, kLineBytes = 64;
  void WriteAhead(uint64_t offset, uint64_t size) {
    AskFor(std::max(offset + kAheadBytes, asked_), offset + size + kAheadBytes);
  }
  // Asks for the lines of [from, to) within the pages taken; `asked_` stays on a line's start. In a
  // build for any x86-64 the compiler makes this a read prefetch; PREFETCHW in its place was
  // measured and not kept (docs/benchmarks.md).
  void AskFor(uint64_t from, uint64_t to) {
    to = std::min(AlignUp(to, kLineBytes), end_);
    for (uint64_t at = from & ~(kLineBytes - 1); at < to; at += kLineBytes) {
      __builtin_prefetch(bytes_ + at, 1);
    }
    asked_ = std::max(asked_, to);
  }
  bool TakePages(uint64_t size);

  CorePtr core_;
  std::unique_ptr<BufferMemory> memory_;
  uint8_t* bytes_ = nullptr;  // memory_'s mapping
  uint64_t alignment_;
  std::vector<uint64_t> page_last_use_;  // A submission, or kInThisFrame.
  uint64_t next_ = 0;
  uint64_t end_ = 0;
  uint64_t asked_ = 0;  // The end of the lines asked for in the pages taken.
};

}  // namespace kestrane::gpu::vulkan
