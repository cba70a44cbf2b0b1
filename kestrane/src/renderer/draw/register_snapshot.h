// The words that some registers held when a derivation from them last ran, so that the next draw
// can tell whether it must run again. Only the words of groups written since are compared.
//
//   RegisterSnapshot<kReads.size()> seen{kReads};
//   Between draws:  seen.Note(written_groups);
//   if (seen.Take(registers) || other inputs differ) derive again;
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kestrane/src/capture/register_groups.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane {

template <size_t N>
class RegisterSnapshot {
 public:
  explicit constexpr RegisterSnapshot(const std::array<uint32_t, N>& indices)
      : indices_(indices), groups_(RegisterGroupsOf(indices)), unseen_(groups_) {}

  // Registers of these groups may have been written.
  void Note(RegisterGroups written) { unseen_ |= written & groups_; }
  // True when a word differs from the last call's, and at the first call; either way the snapshot
  // holds the words now.
  bool Take(const qor::graphics::RegisterFile& registers) {
    if (unseen_ == 0) return false;
    unseen_ = 0;
    bool changed = !taken_;
    for (size_t i = 0; i < N; ++i) {
      const uint32_t value = registers[indices_[i]];
      changed |= value != values_[i];
      values_[i] = value;
    }
    taken_ = true;
    return changed;
  }

 private:
  std::array<uint32_t, N> indices_;
  RegisterGroups groups_;
  RegisterGroups unseen_;
  std::array<uint32_t, N> values_{};
  bool taken_ = false;
};

}  // namespace kestrane
