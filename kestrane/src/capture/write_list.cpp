#include "kestrane/src/capture/write_list.h"

#include <algorithm>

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

void ApplyRegisterWrites(std::span<const uint32_t> words, std::span<uint32_t> registers) {
  while (words.size() >= WriteList::kRunHeaderDwords) {
    const auto values =
        words.subspan(WriteList::kRunHeaderDwords, words[0] & WriteList::kCountMask);
    uint32_t* target = registers.data() + words[1];
    if (words[0] >> WriteList::kKindShift == WriteList::kGuestOrder) {
      for (const uint32_t value : values) *target++ = common::ByteSwap(value);
    } else {
      std::ranges::copy(values, target);
    }
    words = words.subspan(WriteList::kRunHeaderDwords + values.size());
  }
}

}  // namespace kestrane
