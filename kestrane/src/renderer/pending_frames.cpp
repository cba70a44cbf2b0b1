/*
 * Keeps finished frames in a queue, hands out their images in rotation, and picks the frame due
 * from a swap count that another thread may report.
 */
#include "kestrane/src/renderer/pending_frames.h"

namespace kestrane::renderer {

void PendingFrames::Add(uint64_t swap_number, Clock::time_point now) {
  frames_.push_back({swap_number, next_image_, now});
  next_image_ = (next_image_ + 1) % kImageCount;
  oldest_swap_ = frames_.front().swap_number;
}

std::optional<uint32_t> PendingFrames::TakeDue(bool make_room,
                                               std::optional<Clock::time_point> now) {
  if (frames_.empty()) return std::nullopt;
  const uint64_t executed = executed_swaps_;
  // Newest first: with swaps 5 and 6 pending and 6 executed, row 1 is taken and one frame counts
  // as skipped.
  for (size_t row = frames_.size(); row-- > 0;) {
    if (frames_[row].swap_number > executed) continue;
    ++counts_.shown_at_swap;
    counts_.skipped += row;
    return Take(row);
  }
  if (make_room && frames_.size() == kImageCount - 1) {
    ++counts_.forced;
    return Take(0);
  }
  if (now && *now - frames_.front().queued > kLongestWait) {
    ++counts_.timed_out;
    return Take(0);
  }
  return std::nullopt;
}

bool PendingFrames::NoteExecutedSwaps(uint64_t executed) {
  // Stored before oldest_swap_ is read, while Add sets oldest_swap_ before a later TakeDue reads
  // this, so at least one side notices a due frame.
  executed_swaps_ = executed;
  const uint64_t oldest = oldest_swap_;
  return oldest != 0 && oldest <= executed;
}

uint32_t PendingFrames::Take(size_t row) {
  const uint32_t image = frames_[row].image;
  frames_.erase(frames_.begin(), frames_.begin() + row + 1);
  oldest_swap_ = frames_.empty() ? 0 : frames_.front().swap_number;
  return image;
}

}  // namespace kestrane::renderer
