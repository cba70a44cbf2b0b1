/*
 * Updates and searches a bitmap of pages one 64-bit word at a time. The loops step with NextBlock,
 * so after the first word they start at bit 0, and masks trim the words at the ends of a run.
 */
#include "qorlith-sdk/src/graphics/pages.h"

#include <bit>

#include "qorlith-sdk/src/graphics/integer_math.h"

namespace qor::graphics {
namespace {

constexpr uint32_t kBlockPages = PageSet::kBlockPages;
constexpr uint64_t kAllBits = ~uint64_t{0};

// The bits of `page` and of the later pages in its word.
constexpr uint64_t BitsFrom(uint32_t page) {
  return kAllBits << page % kBlockPages;
}
// The bits of `page` and of the earlier pages in its word.
constexpr uint64_t BitsThrough(uint32_t page) {
  return kAllBits >> (kBlockPages - 1 - page % kBlockPages);
}
constexpr uint32_t NextBlock(uint32_t page) {
  return AlignDown(page, kBlockPages) + kBlockPages;
}

}  // namespace

void PageSet::Assign(PageRun pages, bool member) {
  for (uint32_t page = pages.first; page < pages.End(); page = NextBlock(page)) {
    // Pages 60 to 69 take two steps: bits 60 to 63 of word 0, then bits 0 to 5 of word 1.
    const uint64_t bits = BitsFrom(page) & BitsThrough(std::min(pages.End(), NextBlock(page)) - 1);
    uint64_t& word = words_[page / kBlockPages];
    word = member ? word | bits : word & ~bits;
  }
}

uint32_t PageSet::Find(PageRun pages, bool member) const {
  for (uint32_t page = pages.first; page < pages.End(); page = NextBlock(page)) {
    const uint64_t word = words_[page / kBlockPages];
    if (const uint64_t matches = (member ? word : ~word) & BitsFrom(page)) {
      // The mask cuts off only earlier pages, so a match may lie past the run and is clamped to
      // End().
      return std::min(AlignDown(page, kBlockPages) + std::countr_zero(matches), pages.End());
    }
  }
  return pages.End();
}

// The run must not be empty, because Last() would wrap.
PageRun PageSet::WidenUpToMembers(PageRun pages) const {
  const uint64_t below = words_[pages.first / kBlockPages] & ~BitsFrom(pages.first);
  const uint64_t above = words_[pages.Last() / kBlockPages] & ~BitsThrough(pages.Last());
  // With no member below, the count is 64 and first is the block's start. For page 70 with member
  // 66 it is 128 - 61 = 67.
  const uint32_t first = NextBlock(pages.first) - std::countl_zero(below);
  const uint32_t end = AlignDown(pages.Last(), kBlockPages) + std::countr_zero(above);
  return {first, end - first};
}

}  // namespace qor::graphics
