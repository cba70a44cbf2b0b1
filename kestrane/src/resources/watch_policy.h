// Decides which pages of guest memory are worth a write watch. A page that the game rewrites every
// frame would cost a page fault each time; it is cheaper to leave it unwatched and compare it at
// each use, until it settles down again. Textures and resolves depend on hearing of writes, so
// their pages are marked and stay watched.

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "qorlith-sdk/src/graphics/pages.h"

namespace kestrane {

enum class PageState : uint8_t { kWatched, kUnwatched, kMarked };

class WatchPolicy {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  void BeginFrame(TimePoint now, bool unwatch_rewritten);

  // The page was requested while it was not current.
  void NoteRequest(uint32_t page, bool for_texture);
  // An unwatched page was compared with what was uploaded last.
  void NoteComparison(uint32_t page, bool changed);
  void MarkResolve(uint32_t page);
  void UnmarkResolve(uint32_t page);

  PageState state(uint32_t page) const { return pages_[page].state; }
  uint32_t unwatched_pages() const { return unwatched_pages_; }
  // In frames: requests this close together are "in a row"; this long unchanged is "settled".
  uint32_t rewrite_window() const { return rewrite_window_; }
  uint32_t stable_window() const { return stable_window_; }

 private:
  static constexpr uint8_t kRequestsToUnwatch = 8;
  // The windows at 60 frames a second or fewer. Above that they keep their length in time.
  static constexpr uint32_t kRewriteFrames = 16;
  static constexpr uint32_t kStableFrames = 120;
  static constexpr double kFrameMs = 1000.0 / 60;

  struct PageRecord {
    uint32_t last_request_frame = 0;
    uint32_t last_change_frame = 0;
    uint32_t texture_mark_frame = 0;
    uint8_t requests_in_a_row = 0;
    PageState state = PageState::kWatched;
    bool texture = false;
    bool resolve = false;
  };

  void CountRequest(PageRecord& record);
  void Watch(PageRecord& record);
  bool IsRecent(uint32_t frame) const { return frame != 0 && frame_ - frame <= rewrite_window_; }

  std::vector<PageRecord> pages_{qor::graphics::kPageCount};
  uint32_t unwatched_pages_ = 0;
  bool unwatch_rewritten_ = true;
  uint32_t frame_ = 1;  // So that 0 can mean never.
  uint32_t rewrite_window_ = kRewriteFrames;
  uint32_t stable_window_ = kStableFrames;
  double average_frame_ms_ = kFrameMs;
  std::optional<TimePoint> last_frame_time_;
};

}  // namespace kestrane
