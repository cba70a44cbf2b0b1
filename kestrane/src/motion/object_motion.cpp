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
constexpr float kInfinity = std::numeric_limits<float>::infinity();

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
  const auto index = static_cast<uint32_t>(frame.draws.size() - 1);
  const std::span<const IndexEntry> run = RunOf(last, key, index);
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
  if (run.size() == 1) {
    const IndexEntry& entry = run.front();
    const FloatConstant* result =
        entry.count == count ? last.ordered.data() + entry.first : nullptr;
    if (result) ++statistics_.matched_draws;
    previous = result;
    return result;
  }
  // Of equally close candidates the earliest wins. The likeliest one is measured first, so that
  // its distance bounds the others': an earlier candidate must come no farther, a later one closer.
  const auto guess = NearestDraw(run, count, index);
  const FloatConstant* result = nullptr;
  float best = kInfinity;
  size_t best_place = run.size();
  if (guess < run.size()) {
    const FloatConstant* candidate = last.ordered.data() + run[guess].first;
    const float distance = Distance(candidate, current, best);
    if (distance < best) {
      best = distance;
      best_place = guess;
      result = candidate;
    }
  }
  for (size_t place = 0; place < run.size(); ++place) {
    const IndexEntry& entry = run[place];
    if (entry.count != count || place == guess) continue;
    const FloatConstant* candidate = last.ordered.data() + entry.first;
    const float bound = place < best_place ? std::nextafter(best, kInfinity) : best;
    const float distance = Distance(candidate, current, bound);
    if (distance < bound) {
      best = distance;
      best_place = place;
      result = candidate;
    }
  }
  if (result) ++statistics_.matched_draws;
  previous = result;
  return result;
}

std::span<const ObjectMotion::IndexEntry> ObjectMotion::RunOf(const Frame& last, uint64_t key,
                                                              uint32_t index) {
  // A frame draws in much the same order as the one before: the draw at this one's place there
  // most often has its key, and then knows where its run begins and ends.
  if (index < last.draws.size() && last.draws[index].key == key) {
    const Draw& draw = last.draws[index];
    return std::span(last.index).subspan(draw.run_first, draw.run_end - draw.run_first);
  }
  const auto run = std::ranges::equal_range(last.index, key, {}, &IndexEntry::key);
  return {run.begin(), run.end()};
}

size_t ObjectMotion::NearestDraw(std::span<const IndexEntry> run, uint32_t count, uint32_t index) {
  // A frame draws in much the same order as the one before, so the counterpart of a draw is
  // likeliest at about its place.
  size_t nearest = run.size();
  uint32_t nearest_gap = std::numeric_limits<uint32_t>::max();
  for (size_t place = 0; place < run.size(); ++place) {
    if (run[place].count != count) continue;
    const uint32_t draw = run[place].draw;
    const uint32_t gap = draw > index ? draw - index : index - draw;
    if (gap < nearest_gap) {
      nearest_gap = gap;
      nearest = place;
    }
  }
  return nearest;
}

void ObjectMotion::CountRegisters(std::span<const FloatConstant> values,
                                  std::span<const uint8_t> registers) {
  // Draws come in runs of a shader, which reads one list of registers. Once each of them has
  // changed this frame, none can be shared, and neither their values nor their counts matter
  // until the frame's end.
  if (!changed_run_.empty() && std::ranges::equal(registers, changed_run_)) return;
  bool all_changed = true;
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t r = registers[i];
    if (use_counts_[r] == 0) {
      first_values_[r] = values[i];
    } else if (!changed_[r] && !SameBits(values[i], first_values_[r])) {
      changed_[r] = true;
    }
    all_changed = all_changed && changed_[r];
    ++use_counts_[r];
  }
  if (all_changed) changed_run_.assign(registers.begin(), registers.end());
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
  changed_run_.clear();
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
  uint32_t run_first = 0;
  for (uint32_t i = 0; i < frame.index.size(); ++i) {
    IndexEntry& entry = frame.index[i];
    Draw& draw = frame.draws[entry.draw];
    entry.first = static_cast<uint32_t>(frame.ordered.size());
    entry.count = draw.count;
    const auto values = frame.values.begin() + draw.first;
    frame.ordered.insert(frame.ordered.end(), values, values + draw.count);
    if (frame.index[run_first].key != entry.key) run_first = i;
    draw.run_first = run_first;
  }
  // Each run's end, walking back from the last entry.
  uint32_t run_end = static_cast<uint32_t>(frame.index.size());
  for (uint32_t i = run_end; i-- > 0;) {
    const IndexEntry& entry = frame.index[i];
    if (i + 1 < frame.index.size() && frame.index[i + 1].key != entry.key) run_end = i + 1;
    frame.draws[entry.draw].run_end = run_end;
  }
  current_ ^= 1;
  Frame& next = frames_[current_];
  next.draws.clear();
  next.values.clear();
  next.index.clear();
  next.ordered.clear();
}

}  // namespace kestrane
