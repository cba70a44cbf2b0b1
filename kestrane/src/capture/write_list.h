// Register changes on their way from the state tracker to the renderer thread.
//
// A list is runs back to back: a header (value count | kind << 24), the first register, then the
// values of consecutive registers. A later run overrides an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "kestrane/src/capture/register_groups.h"

namespace kestrane {

class WriteList {
 public:
  enum Kind : uint32_t { kGuestOrder = 1, kHostOrder = 2 };
  static constexpr uint32_t kKindShift = 24;
  static constexpr uint32_t kCountMask = (1u << kKindShift) - 1;
  static constexpr size_t kRunHeaderDwords = 2;

  // Extends the last run when it is in host order and ends just before `reg`.
  void Add(uint32_t reg, uint32_t value);
  // Big-endian values stay as they are: the renderer thread pays for the conversion.
  void AddGuestBlock(uint32_t first_register, std::span<const uint32_t> values);
  // Makes the next Add start a run of its own.
  void EndRun() { last_run_ = kNoRun; }
  void Clear();
  // Gives the list to `words` and carries on, empty, in the storage that `words` had.
  void MoveInto(std::vector<uint32_t>& words);

  std::span<const uint32_t> data() const { return data_; }

 private:
  static constexpr size_t kNoRun = std::numeric_limits<size_t>::max();

  std::vector<uint32_t> data_;
  size_t last_run_ = kNoRun;  // The header of the run that Add may extend.
};

// Replays a list that a WriteList made into a host-order register file. Returns the groups of the
// registers written.
RegisterGroups ApplyRegisterWrites(std::span<const uint32_t> words, std::span<uint32_t> registers);

// How ApplyRegisterWrites byte-swaps guest-order values into `target`. With `wide`, in steps that
// need AVX2, which it takes when the processor has it (SwapsWide); tests try both ways.
bool SwapsWide();
void CopySwapped(std::span<const uint32_t> values, uint32_t* target, bool wide);

}  // namespace kestrane
