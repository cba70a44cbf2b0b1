// The finished frames that wait for the command processor to execute the game's swap for them.
// Each is held in one of kImageCount images, which are used in turn.
//
// It belongs to the renderer thread, except for NoteExecutedSwaps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kestrane::renderer {

class PendingFrames {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr uint32_t kImageCount = 3;
  static constexpr std::chrono::milliseconds kLongestWait{100};

  struct Counts {
    uint32_t shown_at_swap = 0;
    uint32_t skipped = 0;  // A newer frame's swap had been executed too.
    uint32_t forced = 0;
    uint32_t timed_out = 0;
  };

  bool empty() const { return frames_.empty(); }
  // The image to draw the next frame into.
  uint32_t next_image() const { return next_image_; }
  // After a TakeDue that made room.
  void Add(uint64_t swap_number, Clock::time_point now);

  // The image of the frame to show now, which is dropped with all older ones. That is the newest
  // whose swap was executed; else the oldest, if another is to be added to two, or if `now` is
  // given and it has waited too long.
  std::optional<uint32_t> TakeDue(bool make_room, std::optional<Clock::time_point> now);

  // True when that makes a frame due.
  bool NoteExecutedSwaps(uint64_t executed);

  Counts TakeCounts() { return std::exchange(counts_, {}); }

 private:
  struct Frame {
    uint64_t swap_number;
    uint32_t image;
    Clock::time_point queued;
  };

  uint32_t Take(size_t row);

  std::vector<Frame> frames_;  // Oldest first.
  uint32_t next_image_ = 0;
  Counts counts_;
  std::atomic<uint64_t> oldest_swap_ = 0;  // 0: none is pending.
  std::atomic<uint64_t> executed_swaps_ = 0;
};

}  // namespace kestrane::renderer
