#include "kestrane/src/capture/write_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byte_order.h"

namespace kestrane {

void WriteList::Add(uint32_t reg, uint32_t value) {
  const bool extends =
      last_run_ != kNoRun && data_[last_run_ + 1] + (data_[last_run_] & kCountMask) == reg;
  if (extends) {
    ++data_[last_run_];
  } else {
    last_run_ = data_.size();
    data_.push_back(kHostOrder << kKindShift | 1);
    data_.push_back(reg);
  }
  data_.push_back(value);
}

void WriteList::AddGuestBlock(uint32_t first_register, std::span<const uint32_t> values) {
  data_.push_back(kGuestOrder << kKindShift | static_cast<uint32_t>(values.size()));
  data_.push_back(first_register);
  data_.insert(data_.end(), values.begin(), values.end());
  EndRun();
}

void WriteList::Clear() {
  data_.clear();
  EndRun();
}

void WriteList::MoveInto(std::vector<uint32_t>& words) {
  data_.swap(words);
  Clear();
  // Growing here, with room to spare, keeps reallocation out of the next call's writes.
  constexpr size_t kSpareDwords = 256;
  if (data_.capacity() < 2 * words.size()) data_.reserve(2 * words.size() + kSpareDwords);
}

namespace {

// Four words at a time: a draw's constants are a few dozen words in guest order, and the renderer
// thread replays every one of them. The bytes of each half swap, and then the halves, which takes
// fewer vector instructions than moving each byte to its place.
void CopySwappedByHalves(std::span<const uint32_t> values, uint32_t* target) {
  using Halves = uint16_t __attribute__((vector_size(16)));
  constexpr size_t kBlockWords = sizeof(Halves) / sizeof(uint32_t);
  size_t i = 0;
  for (; i + kBlockWords <= values.size(); i += kBlockWords) {
    Halves halves;
    std::memcpy(&halves, values.data() + i, sizeof halves);
    halves = halves << 8 | halves >> 8;
    halves = __builtin_shufflevector(halves, halves, 1, 0, 3, 2, 5, 4, 7, 6);
    std::memcpy(target + i, &halves, sizeof halves);
  }
  for (; i < values.size(); ++i) target[i] = common::ByteSwap(values[i]);
}

#if defined(__x86_64__)
// Eight words at a time, each vector in one byte shuffle: a fifth of the instructions of the above.
// Built for processors that have it, and chosen when this one does, so the program itself still
// runs on any x86-64.
__attribute__((target("avx2"))) void CopySwappedWide(std::span<const uint32_t> values,
                                                     uint32_t* target) {
  using Bytes = uint8_t __attribute__((vector_size(32)));
  constexpr size_t kBlockWords = sizeof(Bytes) / sizeof(uint32_t);
  size_t i = 0;
  for (; i + kBlockWords <= values.size(); i += kBlockWords) {
    Bytes bytes;
    std::memcpy(&bytes, values.data() + i, sizeof bytes);
    bytes =
        __builtin_shufflevector(bytes, bytes, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                19, 18, 17, 16, 23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28);
    std::memcpy(target + i, &bytes, sizeof bytes);
  }
  for (; i < values.size(); ++i) target[i] = common::ByteSwap(values[i]);
}

// Read once, as the program starts. The processor's features are filled in by a constructor of
// their own, which may not have run yet. A list replayed by a constructor that runs before this
// one finds false here, and is swapped four words at a time.
const bool kSwapsWide = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Host-order runs are mostly a few words: a library call would cost more than the copy.
void CopyHostOrder(std::span<const uint32_t> values, uint32_t* target) {
  constexpr size_t kBlockWords = 4;
  size_t i = 0;
  for (; i + kBlockWords <= values.size(); i += kBlockWords) {
    std::memcpy(target + i, values.data() + i, kBlockWords * sizeof(uint32_t));
  }
  for (; i < values.size(); ++i) target[i] = values[i];
}

// Every boundary between groups is a multiple of 32 registers, so a table of the groups of each
// 32 registers up to the last boundary answers RegisterGroup without its chain of comparisons.
constexpr uint32_t kGroupStepShift = 5;
constexpr uint32_t kLastBoundary = 0x4A00;
constexpr auto kGroupOfStep = [] {
  std::array<uint8_t, (kLastBoundary >> kGroupStepShift) + 1> groups{};
  for (uint32_t step = 0; step < groups.size(); ++step) {
    groups[step] = static_cast<uint8_t>(RegisterGroup(step << kGroupStepShift));
  }
  return groups;
}();
static_assert([] {
  for (uint32_t index = 0; index <= kLastBoundary; ++index) {
    if (kGroupOfStep[index >> kGroupStepShift] != RegisterGroup(index)) return false;
  }
  return RegisterGroup(kLastBoundary) == RegisterGroup(qor::graphics::reg::kCount);
}());

uint32_t GroupOf(uint32_t index) {
  return kGroupOfStep[std::min(index, kLastBoundary) >> kGroupStepShift];
}

// RegisterGroupsOf, for a run that is not empty.
RegisterGroups GroupsOfRun(uint32_t first, uint32_t count) {
  return (kAllRegisterGroups >> (63 - GroupOf(first + count - 1))) &
         (kAllRegisterGroups << GroupOf(first));
}

}  // namespace

bool SwapsWide() {
#if defined(__x86_64__)
  return kSwapsWide;
#else
  return false;
#endif
}

void CopySwapped(std::span<const uint32_t> values, uint32_t* target, bool wide) {
#if defined(__x86_64__)
  if (wide) return CopySwappedWide(values, target);
#endif
  CopySwappedByHalves(values, target);
}

RegisterGroups ApplyRegisterWrites(std::span<const uint32_t> words, std::span<uint32_t> registers) {
  RegisterGroups written = 0;
  while (words.size() >= WriteList::kRunHeaderDwords) {
    const uint32_t header = words[0], first = words[1];
    const auto values = words.subspan(WriteList::kRunHeaderDwords, header & WriteList::kCountMask);
    words = words.subspan(WriteList::kRunHeaderDwords + values.size());
    if (values.empty()) continue;
    written |= GroupsOfRun(first, static_cast<uint32_t>(values.size()));
    uint32_t* target = registers.data() + first;
    if (header >> WriteList::kKindShift == WriteList::kGuestOrder) {
      CopySwapped(values, target, SwapsWide());
    } else {
      CopyHostOrder(values, target);
    }
  }
  return written;
}

}  // namespace kestrane
