/*
 * Maps one block of memory at several places, so that physical memory appears in three guest
 * windows and in one view beyond them, and a write through one shows in the others. Two arenas
 * hand out guest addresses. To report writes, watched pages are made read-only in the windows; the
 * next write there faults, HandleFault tells the listeners, and the page stays writable until it
 * is watched anew, so one report can stand for many writes.
 */
#include "qor/memory/memory.h"

#include <algorithm>
#include <bitset>
#include <list>

#include "platform/virtual_memory.h"
#include "qor/thread.h"
#include "standin/runtime/base/internal.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/system/memory_layout.h"
#include "standin/support/byte_order.h"

namespace qor::memory {
namespace {

static_assert(page_size() == platform::kPageSize);

constexpr uint32_t kPageCount = kPhysicalMemorySize / page_size();
constexpr uint64_t kVirtualSize = uint64_t{1} << 32;

// Physical address 0 means "none" to the GPU, so allocations leave the bottom free.
constexpr uint32_t kFirstPhysicalAllocation = 0x10000;

// Beyond the guest's 4 GiB. The gap matters because WindowShift carries the guest's top page to
// offset 0x100000000 and up, which without it would be physical address 0.
constexpr uint64_t kPhysicalViewOffset = kVirtualSize + platform::kViewAlignment;

constexpr platform::AliasedMemory::View kViews[] = {
    {kHeapBase, kPhysicalMemorySize, kHeapSize},
    {kImageBase, kPhysicalMemorySize + kHeapSize, kImageSize},
    {kWindows[0], 0, kPhysicalMemorySize},
    {kWindows[1], 0, kPhysicalMemorySize},
    {kWindows[2], 0, kPhysicalMemorySize},
    {kPhysicalViewOffset, 0, kPhysicalMemorySize},
};

// Hands out a range of addresses from its bottom up.
struct Arena {
  uint64_t next;
  uint64_t end;

  // Returns 0 when the range is used up and leaves `next` alone, so a smaller request can still
  // succeed. Nothing is given back.
  uint32_t Take(uint32_t size, uint32_t alignment) {
    const std::lock_guard lock(thread::global_critical_region::mutex());
    const uint64_t step = std::max(alignment, 1u);
    // Rounds up, even for a step that is no power of two: 0x40000010 with a step of 0x100 gives
    // 0x40000100.
    const uint64_t address = (next + step - 1) / step * step;
    if (address + size > end) return 0;
    next = address + size;
    return static_cast<uint32_t>(address);
  }
};

}  // namespace

// Everything but the views is guarded by the global critical region.
struct QOR_INTERNAL Memory::State {
  struct Listener {
    PhysicalMemoryInvalidationCallback callback;
    void* context;
  };

  explicit State(platform::AliasedMemory memory) : views(std::move(memory)) {}

  // Changes the pages of [first, end) that are not in that state yet, a run at a time.
  void SetWatched(uint32_t first, uint32_t end, bool watch) {
    // The caller holds the critical region. For pages 3 to 7 with 5 already in the state, this
    // protects 3 and 4, skips 5, then protects 6 and 7.
    for (uint32_t page = first; page < end; ++page) {
      const uint32_t run_start = page;
      for (; page < end && watched[page] != watch; ++page) watched[page] = watch;
      if (page > run_start) Protect(run_start, page - run_start, watch);
    }
  }

  // The windows must change together, or a write through an unprotected one would go unreported.
  // The view at kPhysicalViewOffset stays writable, so writes through it reach no listener.
  void Protect(uint32_t first, uint32_t count, bool watch) {
    const auto access = watch ? platform::PageAccess::kRead : platform::PageAccess::kReadWrite;
    for (const uint32_t window : kWindows) {
      uint8_t* const start = views.base() + window + first * page_size();
      if (const auto error = platform::ProtectPages(start, count * page_size(), access)) {
        QOR_LOG_ERROR("Guest pages cannot be protected: {}", error.message());
      }
    }
  }

  void OnWriteToWatchedPage(uint32_t page) {
    const uint32_t address = page * page_size();
    // Neighbouring pages that no listener needs any more are released too, which saves their
    // faults.
    uint64_t start = 0;
    uint64_t end = kVirtualSize;
    // Keeps only what all listeners let go: [0x8000, 0x14000) and [0xF800, 0x20000) leave [0xF800,
    // 0x14000).
    for (const Listener& listener : listeners) {
      const auto [dropped_start, dropped_length] =
          listener.callback(listener.context, address, page_size(), false);
      start = std::max<uint64_t>(start, dropped_start);
      end = std::min(end, uint64_t{dropped_start} + dropped_length);
    }
    // Rounds inwards, so a page that is only partly let go stays watched: with 0x1000-byte pages,
    // that range releases pages 0x10 to 0x13. Without listeners `end` is still 4 GiB and this is
    // skipped.
    if (start < end && end <= kPhysicalMemorySize) {
      SetWatched((start + page_size() - 1) / page_size(), end / page_size(), false);
    }
    // Needed whatever the listeners answered: a page left read-only would fault again when the
    // write is retried.
    SetWatched(page, page + 1, false);
  }

  static bool HandleFault(void* context, void* address, bool is_write) {
    auto& state = *static_cast<State*>(context);
    const uint64_t offset =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(state.views.base());
    if (!is_write || offset < kPhysicalWindow || offset >= kVirtualSize) return false;
    // Each window starts at a multiple of 512 MiB, so the mask turns an offset in any of them into
    // a physical address: 0xC0012345 becomes 0x12345.
    const uint32_t page = (offset & kPhysicalAddressMask) / page_size();
    const std::lock_guard lock(thread::global_critical_region::mutex());
    // Another thread's write may have released the page while this one waited for the lock.
    if (state.watched[page]) state.OnWriteToWatchedPage(page);
    return true;
  }

  platform::AliasedMemory views;
  Arena heap{kHeapBase, kHeapBase + kHeapSize};
  Arena physical{kPhysicalWindow + kFirstPhysicalAllocation, kPhysicalWindow + kPhysicalMemorySize};
  std::bitset<kPageCount> watched;
  // A list, because a listener's address is its handle and must survive other additions and
  // removals.
  std::list<Listener> listeners;
};

std::unique_ptr<Memory> Memory::Create() {
  auto views = platform::AliasedMemory::Create(kViews);
  if (!views) {
    QOR_LOG_ERROR("Guest memory cannot be mapped: {}", views.error().message());
    return nullptr;
  }
  return std::unique_ptr<Memory>(new Memory(std::make_unique<State>(std::move(*views))));
}

Memory::Memory(std::unique_ptr<State> state)
    : state_(std::move(state)),
      virtual_membase_(state_->views.base()),
      physical_membase_(state_->views.base() + kPhysicalViewOffset) {
  platform::SetFaultHandler(&State::HandleFault, state_.get());
}

Memory::~Memory() {
  // Comes before the members go, since the handler was given a pointer to the state.
  platform::SetFaultHandler(nullptr, nullptr);
}

uint32_t Memory::Allocate(uint32_t size, uint32_t alignment) {
  return state_->heap.Take(size, alignment);
}

uint32_t Memory::AllocatePhysical(uint32_t size, uint32_t alignment) {
  return state_->physical.Take(size, alignment);
}

uint8_t* Memory::TranslateVirtual(uint32_t address) const {
  // Guest address 0xE0000000 lies at offset 0xE0001000, which is physical address 0x1000. The
  // range is not checked.
  return virtual_membase_ + address + WindowShift(address);
}

uint32_t Memory::GetPhysicalAddress(uint32_t address) {
  if (address < kPhysicalWindow) return kNoPhysicalAddress;
  return (address & kPhysicalAddressMask) + WindowShift(address);
}

void* Memory::RegisterPhysicalMemoryInvalidationCallback(
    PhysicalMemoryInvalidationCallback callback, void* context) {
  const std::lock_guard lock(thread::global_critical_region::mutex());
  return &state_->listeners.emplace_back(State::Listener{callback, context});
}

void Memory::UnregisterPhysicalMemoryInvalidationCallback(void* handle) {
  const std::lock_guard lock(thread::global_critical_region::mutex());
  state_->listeners.remove_if([handle](const State::Listener& other) { return &other == handle; });
}

void Memory::EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length,
                                                 bool notify_of_writes, bool /*provide_data*/) {
  if (!notify_of_writes || length == 0 || start >= kPhysicalMemorySize) return;
  // Clamped before the sum, so a huge length cannot wrap. Partly covered pages count whole: 0x1000
  // bytes from 0x1800 end at 0x27FF and, with 0x1000-byte pages, watch pages 1 and 2.
  const uint32_t last = start + std::min(length, kPhysicalMemorySize - start) - 1;
  const std::lock_guard lock(thread::global_critical_region::mutex());
  state_->SetWatched(start / page_size(), last / page_size() + 1, true);
}

void copy_and_swap_32_aligned(void* destination, const void* source, size_t count) {
  copy_and_swap_32_unaligned(destination, source, count);
}

void copy_and_swap_32_unaligned(void* destination, const void* source, size_t count) {
  // `count` is in words, not bytes. Each word is read before it is written, so swapping in place
  // works.
  for (size_t offset = 0; offset < count * sizeof(uint32_t); offset += sizeof(uint32_t)) {
    support::StoreLittle(static_cast<uint8_t*>(destination) + offset,
                         support::LoadBig<uint32_t>(static_cast<const uint8_t*>(source) + offset));
  }
}

}  // namespace qor::memory
