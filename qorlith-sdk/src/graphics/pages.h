// Ranges of guest physical memory, in bytes and in pages, and a set of pages.

#pragma once

#include <algorithm>
#include <cstdint>
#include <ranges>
#include <vector>

#include "qorlith-sdk/src/graphics/xenos.h"

namespace qor::graphics {

inline constexpr uint32_t kPageCount = xenos::kPhysicalMemorySize >> xenos::kPageShift;

struct MemoryRange {
  uint32_t start = 0;
  uint32_t length = 0;

  constexpr uint64_t End() const { return uint64_t{start} + length; }
  constexpr bool InPhysicalMemory() const { return End() <= xenos::kPhysicalMemorySize; }
  constexpr bool Overlaps(MemoryRange other) const {
    return start < other.End() && other.start < End();
  }
  bool operator==(const MemoryRange&) const = default;
};

// What an invalidation callback answers when it leaves it to others which pages stay watched.
inline constexpr std::pair<uint32_t, uint32_t> kNothingDropped = {0, 0xFFFFFFFF};

struct PageRun {
  uint32_t first = 0;
  uint32_t count = 0;

  // The pages of physical memory that a range touches; none for an empty range or one outside it.
  static constexpr PageRun Covering(MemoryRange range) {
    if (range.length == 0 || range.start >= xenos::kPhysicalMemorySize) return {};
    const uint64_t end = std::min<uint64_t>(range.End(), xenos::kPhysicalMemorySize);
    const uint32_t first = range.start >> xenos::kPageShift;
    return {first, static_cast<uint32_t>((end - 1) >> xenos::kPageShift) - first + 1};
  }

  constexpr bool Empty() const { return count == 0; }
  constexpr uint32_t End() const { return first + count; }
  constexpr uint32_t Last() const { return End() - 1; }
  constexpr uint32_t Address() const { return first << xenos::kPageShift; }
  constexpr uint32_t Bytes() const { return count << xenos::kPageShift; }
  constexpr auto Pages() const { return std::views::iota(first, End()); }
  constexpr bool Contains(uint32_t page) const { return page - first < count; }
  constexpr bool Overlaps(PageRun other) const {
    return first < other.End() && other.first < End();
  }
  bool operator==(const PageRun&) const = default;
};

// One bit for each page of physical memory, worked on a word at a time.
class PageSet {
 public:
  // The pages of one word.
  static constexpr uint32_t kBlockPages = 64;

  void Assign(PageRun pages, bool member);
  // The first page of `pages` that is (or is not) in the set; pages.End() when there is none.
  uint32_t Find(PageRun pages, bool member) const;
  bool ContainsAll(PageRun pages) const { return Find(pages, false) == pages.End(); }
  // Grows `pages` to the edges of the blocks that hold its ends, stopping short of members.
  PageRun WidenUpToMembers(PageRun pages) const;

 private:
  std::vector<uint64_t> words_ = std::vector<uint64_t>(kPageCount / kBlockPages);
};

}  // namespace qor::graphics
