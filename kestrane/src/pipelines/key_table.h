// A map from pipeline keys that only grows. Draws search it all the time, so it has open
// addressing: a hit reads one small slot and one entry, where std::unordered_map divides and
// follows a chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kestrane/src/pipelines/pipeline_key.h"

namespace kestrane {

template <typename Value>
class KeyTable {
 public:
  struct Entry {
    PipelineKey key;
    Value value{};
  };

  // The key's value, and whether it is new. The reference is good until the next insertion.
  std::pair<Value&, bool> FindOrInsert(const PipelineKey& key) {
    const auto hash = static_cast<uint32_t>(PipelineKeyHash()(key));
    for (size_t at = Wrap(hash); slots_[at].entry != kEmpty; at = Wrap(at + 1)) {
      Entry& entry = entries_[slots_[at].entry];
      if (slots_[at].hash == hash && entry.key == key) return {entry.value, false};
    }
    if (entries_.size() * kSlotsPerEntry >= slots_.size()) Grow();
    Place({hash, static_cast<uint32_t>(entries_.size())});
    entries_.push_back({key});
    return {entries_.back().value, true};
  }

  size_t size() const { return entries_.size(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr size_t kFirstSlotCount = 64;  // A power of two.
  static constexpr size_t kSlotsPerEntry = 4;    // At least; so that most hits are the first try.

  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = kEmpty;
  };

  size_t Wrap(size_t position) const { return position & (slots_.size() - 1); }

  void Place(Slot slot) {
    size_t at = Wrap(slot.hash);
    while (slots_[at].entry != kEmpty) at = Wrap(at + 1);
    slots_[at] = slot;
  }

  void Grow() {
    const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size() * 2));
    for (const Slot slot : old) {
      if (slot.entry != kEmpty) Place(slot);
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_ = std::vector<Slot>(kFirstSlotCount);
};

}  // namespace kestrane
