/*
 * Measures GPU time per pass by writing a timestamp at each change of pass and charging the time
 * between two neighbours to the pass that ran there. The frames sit in a ring: CloseFrame writes a
 * frame's last timestamp and moves on, then EndFrame reads the slot it finds there, written
 * longest ago, and starts the new frame in it. That order matters, as EndFrame clears the slot it
 * works on. Totals gather over the frames that could be read, until the two Take methods format
 * and reset them.
 */
#include "kestrane/src/renderer/pass_timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "kestrane/src/device/options.h"
#include "kestrane/src/gpu/format.h"
#include "kestrane/src/renderer/tick_clock.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane::renderer {
namespace {

// In the order of PassKind, and of the bits of PassKey::Flag.
constexpr std::string_view kKindNames[] = {
    "frame start",      "draws",        "clears",
    "resolve",          "antialiasing", "upscaler",
    "uploads",          "present",      "upscaler's motion draws",
    "ambient occlusion"};
constexpr std::string_view kFlagNames[] = {" depth", " reduced", " shadow",    " native",
                                           " rects", " in-view", " after-view"};

// Milliseconds per frame. A shorter pass is left out of the list but still counts in its total.
constexpr double kShortestListedMs = 0.05;

std::string NameOf(const PassKey& key) {
  std::string name(kKindNames[static_cast<size_t>(key.kind)]);
  if (key.width != 0 && key.height != 0) name += fmt::format(" {}x{}", key.width, key.height);
  for (size_t bit = 0; bit < std::size(kFlagNames); ++bit) {
    // Bit n of the flags picks name n: flags of 5, bits 0 and 2, add " depth shadow".
    if (key.flags >> bit & 1) name += kFlagNames[bit];
  }
  if (key.format != gpu::Format::kUnknown) {
    name += fmt::format(" {}", gpu::Describe(key.format).name);
  }
  if (key.pixel_program_hash != 0) name += fmt::format(" ps {:016x}", key.pixel_program_hash);
  return name;
}

double MillisecondsBetween(uint64_t earlier, uint64_t later) {
  // Timestamps that are equal or out of order give 0, not a wrapped unsigned difference.
  return later > earlier ? (later - earlier) / kNanosecondsPerMillisecond : 0;
}

}  // namespace

void PassTimer::Initialize(gpu::Device& device, RecordQueue& queue) {
  if (!cvars::kestrane_gpu_passes()) return;
  if (!device.features().timestamps) {
    QOR_LOG_WARN("[kestrane] kestrane_gpu_passes: the device has no timestamp queries");
    return;
  }
  for (Frame& frame : frames_) {
    frame.queries.resize(kTimestampCount);
    for (gpu::Ref<gpu::Query>& query : frame.queries) {
      query = device.CreateQuery(gpu::QueryType::kTimestamp);
      if (!query) return;
    }
  }
  // Set last, so that a query that fails to be created leaves the timer without its queue instead
  // of with half its queries.
  queue_ = &queue;
  QOR_LOG_INFO(
      "[kestrane] GPU time per pass on (kestrane_gpu_passes): up to {} timestamps a frame, read {} "
      "frames later; the DiligentCore calls recorded on the renderer's thread (no record thread, "
      "D154)",
      kTimestampCount, kFrameCount);
}

// A pass's index is its place in passes_. Entries are never removed or moved there, so indices
// held in pass_indices_ and in frames still waiting to be read stay valid.
uint32_t PassTimer::Register(const PassKey& key) {
  const auto [entry, is_new] = pass_indices_.try_emplace(key, passes_.size());
  if (is_new) passes_.push_back({NameOf(key)});
  return entry->second;
}

void PassTimer::CountDraw(const PassKey& key) {
  if (!enabled()) return;
  Switch(key);
  ++passes_[current_pass_].draws;
}

void PassTimer::SwitchTo(uint32_t pass) {
  if (!enabled() || pass == current_pass_) return;
  Frame& frame = frames_[current_frame_];
  // The last timestamp is kept for the end of the frame.
  if (frame.pass_ids.size() < kTimestampCount - 1) {
    // Written before current_pass_ changes, because a timestamp carries the pass that ends at it,
    // not the one that begins.
    WriteTimestamp();
  } else {
    // From here on the frame's passes get no timestamps of their own; the time up to the closing
    // one all goes to whichever pass is current at the close.
    frame.overflow = true;
  }
  current_pass_ = pass;
}

void PassTimer::WriteTimestamp() {
  Frame& frame = frames_[current_frame_];
  // The query goes straight to the context, so work still waiting in the queue has to get there
  // first, or it would be timed in the wrong pass.
  queue_->Flush();
  queue_->context().EndQuery(*frame.queries[frame.pass_ids.size()]);
  frame.pass_ids.push_back(current_pass_);
}

void PassTimer::CloseFrame(double cpu_ms, double interval_ms) {
  if (!enabled()) return;
  frames_[current_frame_].cpu_ms = cpu_ms;
  frames_[current_frame_].interval_ms = interval_ms;
  // Always has a query left, as SwitchTo stops one short of the end.
  WriteTimestamp();
  current_frame_ = (current_frame_ + 1) % kFrameCount;
}

void PassTimer::EndFrame() {
  if (!enabled()) return;
  Frame& frame = frames_[current_frame_];
  if (ReadTimestamps(frame)) {
    AddUp(frame);
  } else {
    // Without this, the next frame that can be read would measure its distance from a frame before
    // the gap, and the interval would span several frames.
    last_end_.reset();
  }
  frame.pass_ids.clear();
  frame.overflow = frame.heavy = false;
  current_pass_ = Register({.kind = PassKind::kFrameStart});
  // The starting point of the first interval. Its own pass id is never charged, since AddUp begins
  // at index 1.
  WriteTimestamp();
}

bool PassTimer::ReadTimestamps(const Frame& frame) {
  timestamps_.clear();
  // Covers slots not yet used on the first trip round the ring; they are not counted as late.
  if (frame.pass_ids.size() < 2) return false;
  for (size_t index = 0; index < frame.pass_ids.size(); ++index) {
    const std::optional<uint64_t> timestamp = frame.queries[index]->Result();
    // One missing result discards the whole frame, so that no pass is credited from part of one.
    if (!timestamp) {
      ++frames_late_;
      return false;
    }
    timestamps_.push_back(*timestamp);
  }
  return true;
}

void PassTimer::AddUp(const Frame& frame) {
  // With timestamps at 0, 2 and 5 ms that carry frame start, frame start and draws, frame start
  // gets 2 ms and draws get 3.
  for (size_t index = 1; index < timestamps_.size(); ++index) {
    Pass& pass = passes_[frame.pass_ids[index]];
    pass.gpu_ms += MillisecondsBetween(timestamps_[index - 1], timestamps_[index]);
    ++pass.intervals;
  }
  ++frames_read_;
  frames_overflowed_ += frame.overflow;

  const uint64_t end = timestamps_.back();
  FrameKind& kind = kinds_[frame.heavy];
  kind.gpu.Add(MillisecondsBetween(timestamps_.front(), end));
  kind.cpu_ms += frame.cpu_ms;
  if (frame.interval_ms > 0) kind.present_intervals.Add(frame.interval_ms);

  // The time from one frame's end to the next goes to the kind of the earlier frame: a heavy frame
  // that ends at 100 ms and a light one at 112 add 12 ms to heavy.
  if (last_end_ && last_end_->timestamp < end) {
    const double milliseconds = MillisecondsBetween(last_end_->timestamp, end);
    FrameKind& earlier = kinds_[last_end_->heavy];
    earlier.to_next_end.Add(milliseconds);
    earlier.to_next_end_squares += milliseconds * milliseconds;
  }
  last_end_ = {end, frame.heavy};
}

std::string PassTimer::TakePassList() {
  // At least 1, so that a report without a readable frame divides by something.
  const double frames = std::max(frames_read_, 1u);
  // Sorts a copy, since the order of passes_ is what the indices rely on.
  std::vector<Pass> sorted = passes_;
  std::ranges::stable_sort(sorted, std::greater(), &Pass::gpu_ms);
  double total_ms = 0;
  std::string list;
  for (const Pass& pass : sorted) {
    total_ms += pass.gpu_ms;
    if (pass.gpu_ms / frames < kShortestListedMs) continue;
    list += fmt::format(" {} {:.2f} ({:.1f}x, {:.1f} draws);", pass.name, pass.gpu_ms / frames,
                        pass.intervals / frames, pass.draws / frames);
  }
  // Zeroes the counts but keeps each name in its place, for keys registered earlier and frames
  // still in flight.
  for (Pass& pass : passes_) pass = {std::move(pass.name)};
  return fmt::format(
      "{} frames read ({} late, {} with too many passes), {:.2f} ms a frame measured:{}",
      std::exchange(frames_read_, 0), std::exchange(frames_late_, 0),
      std::exchange(frames_overflowed_, 0), total_ms / frames, list);
}

std::string PassTimer::TakeFrameKinds() {
  std::string text;
  for (const bool heavy : {true, false}) {
    const FrameKind kind = std::exchange(kinds_[heavy], {});
    const double mean = kind.to_next_end.Mean();
    // The mean of the squares less the square of the mean: intervals of 10 and 14 ms give 148 -
    // 144 = 4, so a deviation of 2. Rounding can push it just below zero when the intervals are
    // nearly equal, hence the clamp before the root.
    const double variance = Per(kind.to_next_end_squares, kind.to_next_end.count) - mean * mean;
    text += fmt::format(
        " {} {} frames: GPU {:.2f} ms average, {:.2f} max; renderer CPU {:.2f}; present commands "
        "{:.2f} ms apart; the next frame done on the GPU {:.2f} ms after it (sd {:.2f}, {} "
        "intervals);",
        heavy ? "heavy (upscaler applied)" : "light", kind.gpu.count, kind.gpu.Mean(),
        kind.gpu.longest, Per(kind.cpu_ms, kind.gpu.count), kind.present_intervals.Mean(), mean,
        std::sqrt(std::max(variance, 0.0)), kind.to_next_end.count);
  }
  return text;
}

}  // namespace kestrane::renderer
