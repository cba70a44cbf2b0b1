/*
 * Creates Vulkan buffers through VMA and hands out pieces of them for the processor to write.
 * Staging pieces are cut one after another from chunks that pass through a recycler, while dynamic
 * pieces come from runs of pages in one large buffer. For each of those pages the heap keeps the
 * submission that last used it, and takes the page again only once that submission has completed.
 * Buffers are destroyed through the core's Retire, not directly.
 */
#include "kestrane/src/gpu/vulkan/memory.h"

#include <algorithm>

namespace kestrane::gpu::vulkan {
namespace {

constexpr uint64_t kLargestTexelBlock = 16;
constexpr size_t kSpareStagingChunks = 16;

constexpr uint64_t kDynamicPageSize = uint64_t{1} << 20;
// The largest value there is, so no completed submission reaches it and TakePages passes over
// pages that carry it.
constexpr uint64_t kInThisFrame = ~uint64_t{0};

VkBufferUsageFlags ToBufferUsage(Usage usage) {
  VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (Has(usage, Usage::kStorage)) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (Has(usage, Usage::kConstants)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (Has(usage, Usage::kIndices)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (Has(usage, Usage::kVertices)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  return flags;
}

VmaAllocationCreateInfo AllocationFor(BufferMemory::Place place) {
  if (place == BufferMemory::Place::kDevice) return {.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE};
  const VmaAllocationCreateFlags access =
      place == BufferMemory::Place::kUpload ? VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT
                                            : VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT;
  // Both host places are mapped persistently and must be coherent, so writes need no explicit
  // flush.
  return {.flags = access | VMA_ALLOCATION_CREATE_MAPPED_BIT,
          .usage = VMA_MEMORY_USAGE_AUTO_PREFER_HOST,
          .requiredFlags = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
}

}  // namespace

std::unique_ptr<BufferMemory> BufferMemory::Create(CorePtr core, uint64_t size, Usage usage,
                                                   Place place) {
  const VkBufferCreateInfo create = {
      .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO, .size = size, .usage = ToBufferUsage(usage)};
  const VmaAllocationCreateInfo allocate = AllocationFor(place);
  auto memory = std::make_unique<BufferMemory>(core);
  VmaAllocationInfo allocated;
  if (!core->Check(vmaCreateBuffer(core->allocator, &create, &allocate, &memory->handle_,
                                   &memory->allocation_, &allocated),
                   "vmaCreateBuffer")) {
    return nullptr;
  }
  memory->mapped_ = static_cast<uint8_t*>(allocated.pMappedData);
  return memory;
}

BufferMemory::~BufferMemory() {
  // The handles are captured by value, since this object may be gone when the function runs.
  core_->Retire([allocator = core_->allocator, handle = handle_, allocation = allocation_] {
    vmaDestroyBuffer(allocator, handle, allocation);
  });
}

std::optional<HostSpan> StagingMemory::Allocate(uint64_t size) {
  const auto create = [&](uint64_t bytes) {
    return BufferMemory::Create(core_, bytes, Usage::kNone, place_);
  };
  if (size > kChunkSize) {
    // Retired at once, which keeps it until this submission is done.
    const auto single = create(size);
    if (!single) return std::nullopt;
    return HostSpan{single->handle(), 0, single->mapped()};
  }

  if (!current_ || used_ + size > kChunkSize) {
    Close();
    auto spare = chunks_.Take();
    current_ = spare ? std::move(*spare) : create(kChunkSize);
    // On failure current_ is null and used_ is 0, so the next call tries for a chunk again.
    if (!current_) return std::nullopt;
  }
  // The next start is rounded up: with used_ at 32 and a size of 10, this piece starts at 32 and
  // used_ becomes 48. As 16 divides kChunkSize, the rounding cannot pass the chunk's end.
  const uint64_t offset = std::exchange(used_, AlignUp(used_ + size, kLargestTexelBlock));
  return HostSpan{current_->handle(), offset, current_->mapped() + offset};
}

void StagingMemory::Close() {
  if (current_) chunks_.Return(std::move(current_));
  used_ = 0;
}

void StagingMemory::Trim() {
  chunks_.Trim(kSpareStagingChunks);
}

DynamicHeap::DynamicHeap(CorePtr core, uint64_t size)
    : core_(std::move(core)),
      memory_(BufferMemory::Create(core_, AlignUp(size, kDynamicPageSize),
                                   Usage::kConstants | Usage::kIndices | Usage::kVertices,
                                   BufferMemory::Place::kUpload)),
      alignment_(std::max<uint64_t>(core_->limits.minUniformBufferOffsetAlignment, 16)),
      page_last_use_(AlignUp(size, kDynamicPageSize) / kDynamicPageSize) {
  if (memory_) bytes_ = memory_->mapped();
}

// Takes the lowest run of neighbouring pages that the GPU has finished with. For 1.5 MiB the count
// is 2; with last uses {7, 5, 4} and submission 5 completed, the run starts at page 1, so next_ is
// 1 MiB and end_ is 3 MiB. Room left in the run taken before is not used again this frame.
bool DynamicHeap::TakePages(uint64_t size) {
  const size_t count = AlignUp(size, kDynamicPageSize) / kDynamicPageSize;
  const uint64_t last_submitted = core_->next_submission() - 1;
  while (true) {
    const uint64_t completed = core_->CompletedSubmission();
    const auto run = std::search_n(page_last_use_.begin(), page_last_use_.end(), count, completed,
                                   std::less_equal());
    if (run != page_last_use_.end()) {
      std::fill_n(run, count, kInThisFrame);
      next_ = (run - page_last_use_.begin()) * kDynamicPageSize;
      end_ = next_ + count * kDynamicPageSize;
      asked_ = next_;
      AskFor(next_, next_ + kAheadBytes);
      return true;
    }
    // With all submissions completed, only this frame's own pages are still held, and waiting
    // would free none of them.
    if (completed >= last_submitted) return false;
    core_->WaitForSubmission(completed + 1);
  }
}

void DynamicHeap::FinishFrame() {
  // The marker becomes a real number only now, because the frame may span several submissions and
  // its pages must outlast the last one.
  std::ranges::replace(page_last_use_, kInThisFrame, core_->next_submission() - 1);
  next_ = end_ = 0;
}

}  // namespace kestrane::gpu::vulkan
