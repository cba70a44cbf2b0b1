#include "kestrane/src/motion/object_motion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

// A component's difference counts at most this much, so that an infinite one leaves the sum finite.
// In single precision the rest then no longer counts: two candidates that both reach it tie.
constexpr float kLargestDifference = 1e30f;
constexpr uint32_t kLoggedSharedChanges = 8;

std::atomic<uint32_t> shared_changes_logged{0};

bool SameBits(const FloatConstant& a, const FloatConstant& b) {
  return std::memcmp(a.data(), b.data(), sizeof(FloatConstant)) == 0;
}

bool SameBits(const FloatConstant* a, const FloatConstant* b, uint32_t first, uint32_t end) {
  return first >= end ||
         std::memcmp(a + first, b + first, sizeof(FloatConstant) * (end - first)) == 0;
}

}  // namespace

const FloatConstant* ObjectMotion::MatchDraw(uint64_t key, std::span<const FloatConstant> values,
                                             std::span<const uint8_t> registers,
                                             const FloatConstant*& previous) {
  previous = nullptr;
  ++draws_this_frame_;
  const auto count = static_cast<uint32_t>(std::min(values.size(), registers.size()));
  values = values.first(count);
  registers = registers.first(count);
  CountRegisters(values, registers);

  Frame& frame = frames_[current_];
  const auto first = static_cast<uint32_t>(frame.values.size());
  frame.values.insert(frame.values.end(), values.begin(), values.end());
  frame.draws.push_back({key, first, count});
  const FloatConstant* const current = frame.values.data() + first;

  const Frame& last = frames_[current_ ^ 1];
  const auto run = std::ranges::equal_range(last.index, key, {}, &IndexEntry::key);
  if (run.empty()) return nullptr;
  ++statistics_.matched_keys;
  BuildRanges(registers);

  // An identical draw wins over any distance, so look for one before measuring any.
  for (const IndexEntry& entry : run) {
    if (entry.count != count) continue;
    const FloatConstant* candidate = last.ordered.data() + entry.first;
    if (EqualInRanges(candidate, current)) {
      previous = candidate;
      return nullptr;
    }
  }
  const FloatConstant* result = nullptr;
  float best = std::numeric_limits<float>::infinity();
  for (const IndexEntry& entry : run) {
    if (entry.count != count) continue;
    const FloatConstant* candidate = last.ordered.data() + entry.first;
    if (run.size() == 1) {
      result = candidate;
      break;
    }
    const float distance = Distance(candidate, current, best);
    if (distance < best) {
      best = distance;
      result = candidate;
    }
  }
  if (result) ++statistics_.matched_draws;
  previous = result;
  return result;
}

void ObjectMotion::CountRegisters(std::span<const FloatConstant> values,
                                  std::span<const uint8_t> registers) {
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t r = registers[i];
    if (use_counts_[r] == 0) {
      first_values_[r] = values[i];
    } else if (!changed_[r] && !SameBits(values[i], first_values_[r])) {
      changed_[r] = true;
    }
    ++use_counts_[r];
  }
}

void ObjectMotion::BuildRanges(std::span<const uint8_t> registers) {
  // The draws of one shader read one list of registers, and draws come in runs of a shader.
  if (ranges_current_ && std::ranges::equal(registers, ranges_registers_)) return;
  ranges_current_ = true;
  ranges_registers_.assign(registers.begin(), registers.end());
  ranges_.clear();
  const std::bitset<kRegisterCount>& shared = shared_;
  const auto count = static_cast<uint32_t>(registers.size());
  for (uint32_t j = 0; j < count;) {
    while (j < count && shared[registers[j]]) ++j;
    if (j == count) break;
    const uint32_t first = j;
    while (j < count && !shared[registers[j]]) ++j;
    ranges_.push_back({first, j});
  }
}

bool ObjectMotion::EqualInRanges(const FloatConstant* a, const FloatConstant* b) const {
  return std::ranges::all_of(ranges_,
                             [&](const Range& range) { return SameBits(a, b, range.first, range.end); });
}

float ObjectMotion::Distance(const FloatConstant* a, const FloatConstant* b, float bound) const {
  // Every term is at least 0, so the sum never falls: once it reaches the bound (or is NaN), the
  // candidate cannot be strictly closer, and the rest need not be added.
  float sum = 0;
  for (const Range& range : ranges_) {
    for (uint32_t i = range.first; i < range.end; ++i) {
      for (size_t c = 0; c < 4; ++c) sum += std::min(std::abs(a[i][c] - b[i][c]), kLargestDifference);
      if (!(sum < bound)) return sum;
    }
  }
  return sum;
}

bool ObjectMotion::SameRanges(const FloatConstant* current, const FloatConstant* previous,
                              uint32_t skip_first, uint32_t skip_end) const {
  return std::ranges::all_of(ranges_, [&](const Range& range) {
    return SameBits(current, previous, range.first, std::min(range.end, skip_first)) &&
           SameBits(current, previous, std::max(range.first, skip_end), range.end);
  });
}

void ObjectMotion::EndFrame() {
  if (draws_this_frame_ > 0) {
    std::bitset<kRegisterCount> shared;
    for (size_t r = 0; r < kRegisterCount; ++r) {
      shared[r] = !changed_[r] && use_counts_[r] >= 2 && 2 * use_counts_[r] >= draws_this_frame_;
    }
    if (shared != shared_) {
      if (shared_changes_logged.fetch_add(1) < kLoggedSharedChanges) {
        std::string list;
        for (size_t r = 0; r < kRegisterCount; ++r) {
          if (shared[r]) list += fmt::format(" c{}", r);
        }
        QOR_LOG_INFO("[kestrane] object motion: the registers the main view shares:{}", list);
      }
      shared_ = shared;
      ranges_current_ = false;
    }
  }
  use_counts_.fill(0);
  changed_.reset();
  draws_this_frame_ = 0;

  Frame& frame = frames_[current_];
  frame.index.clear();
  for (uint32_t i = 0; i < frame.draws.size(); ++i) {
    frame.index.push_back({.key = frame.draws[i].key, .draw = i});
  }
  std::ranges::sort(frame.index, [](const IndexEntry& a, const IndexEntry& b) {
    return std::pair(a.key, a.draw) < std::pair(b.key, b.draw);
  });
  frame.ordered.clear();
  for (IndexEntry& entry : frame.index) {
    const Draw& draw = frame.draws[entry.draw];
    entry.first = static_cast<uint32_t>(frame.ordered.size());
    entry.count = draw.count;
    const auto values = frame.values.begin() + draw.first;
    frame.ordered.insert(frame.ordered.end(), values, values + draw.count);
  }
  current_ ^= 1;
  Frame& next = frames_[current_];
  next.draws.clear();
  next.values.clear();
  next.index.clear();
  next.ordered.clear();
}

}  // namespace kestrane
