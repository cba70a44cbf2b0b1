/*
 * Keeps a set of marked pages in step with guest memory. Mark sets bits, ContainsAny looks for
 * one, and the global watch takes bits away when the processor writes. Each access to the set
 * happens with the global critical region held: the first two enter it themselves, while the watch
 * callback is handed the lock.
 */
#include "qorlith-sdk/src/graphics/pipeline/texture/scaled_resolve_pages.h"

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/graphics/integer_math.h"

namespace qor::graphics {
namespace {

constexpr uint32_t kGroupPages = 32;     // 128 KiB
constexpr uint32_t kRegionPages = 2048;  // 8 MiB

}  // namespace

ScaledResolvePages::ScaledResolvePages(SharedMemory& shared_memory)
    : shared_memory_(shared_memory),
      clear_only_written_pages_(cvar::Query<bool>("pre_mask_resolve_l2_block")),
      watch_(shared_memory.AddGlobalWatch(
          [](const GlobalLock&, void* self, uint32_t first, uint32_t last, bool by_gpu) {
            // Writes by the GPU leave the marks as they are.
            if (!by_gpu) static_cast<ScaledResolvePages*>(self)->OnScaledResolveWrite(first, last);
          },
          this)) {}

ScaledResolvePages::~ScaledResolvePages() {
  shared_memory_.RemoveGlobalWatch(watch_);
}

void ScaledResolvePages::Mark(MemoryRange range) {
  const GlobalLock lock = LockGlobal();
  pages_.Assign(PageRun::Covering(range), true);
}

bool ScaledResolvePages::ContainsAny(MemoryRange range) const {
  const PageRun pages = PageRun::Covering(range);
  const GlobalLock lock = LockGlobal();
  return pages_.Find(pages, true) != pages.End();
}

void ScaledResolvePages::OnScaledResolveWrite(uint32_t address_first, uint32_t address_last) {
  // The last address is inclusive, hence the + 1.
  const PageRun written = PageRun::Covering({address_first, address_last - address_first + 1});
  pages_.Assign(written, false);
  if (clear_only_written_pages_) return;

  // The coarse rule also clears the regions of the write, but for the groups that hold its ends.
  const auto clear = [this](uint32_t first, uint32_t end) {
    pages_.Assign({first, end - first}, false);
  };
  // A write to page 100 clears 0 to 95 and 128 to 2047 here, so marks on 96 to 127, other than
  // 100, survive.
  clear(AlignDown(written.first, kRegionPages), AlignDown(written.first, kGroupPages));
  clear(AlignUp(written.End(), kGroupPages), AlignUp(written.End(), kRegionPages));
}

}  // namespace qor::graphics
