#include "kestrane/src/capture/write_list.h"

#include <algorithm>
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

// Four words at a time: a draw's constants are a few dozen words in guest order, and swapping them
// one by one was a noticeable share of the renderer thread's time. The bytes of each half swap, and
// then the halves, which takes fewer vector instructions than moving each byte to its place.
void CopySwapped(std::span<const uint32_t> values, uint32_t* target) {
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

}  // namespace

RegisterGroups ApplyRegisterWrites(std::span<const uint32_t> words, std::span<uint32_t> registers) {
  RegisterGroups written = 0;
  while (words.size() >= WriteList::kRunHeaderDwords) {
    const auto values =
        words.subspan(WriteList::kRunHeaderDwords, words[0] & WriteList::kCountMask);
    written |= RegisterGroupsOf(words[1], static_cast<uint32_t>(values.size()));
    uint32_t* target = registers.data() + words[1];
    if (words[0] >> WriteList::kKindShift == WriteList::kGuestOrder) {
      CopySwapped(values, target);
    } else {
      std::ranges::copy(values, target);
    }
    words = words.subspan(WriteList::kRunHeaderDwords + values.size());
  }
  return written;
}

}  // namespace kestrane
