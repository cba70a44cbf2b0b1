/*
 * Switches pages between watched, unwatched and marked by how often they are requested and how
 * long they stay unchanged. BeginFrame advances frame_ and sets the two windows that the other
 * methods measure with. CountRequest takes a page out of the watch and Watch brings it back; both
 * keep unwatched_pages_ in step.
 */
#include "kestrane/src/resources/watch_policy.h"

#include <algorithm>
#include <cmath>

namespace kestrane {

void WatchPolicy::BeginFrame(TimePoint now, bool unwatch_rewritten) {
  constexpr double kPauseMs = 100;  // A longer frame is a loading pause, not the frame rate.
  constexpr double kShortestFrameMs = 1;
  constexpr double kAverageWeight = 1.0 / 64;

  ++frame_;
  unwatch_rewritten_ = unwatch_rewritten;
  const double interval_ms =
      std::chrono::duration<double, std::milli>(now - last_frame_time_.value_or(now)).count();
  last_frame_time_ = now;
  if (interval_ms > 0 && interval_ms < kPauseMs) {
    average_frame_ms_ += (interval_ms - average_frame_ms_) * kAverageWeight;
  }
  // The clamp keeps the scale at 1 or above. At 120 frames a second the average nears 8.33 ms, so
  // the scale is 2 and the windows are 32 and 240 frames.
  const double scale = kFrameMs / std::clamp(average_frame_ms_, kShortestFrameMs, kFrameMs);
  rewrite_window_ = static_cast<uint32_t>(std::lround(kRewriteFrames * scale));
  stable_window_ = static_cast<uint32_t>(std::lround(kStableFrames * scale));
}

void WatchPolicy::NoteRequest(uint32_t page, bool for_texture) {
  PageRecord& record = pages_[page];
  if (record.resolve) return;
  if (unwatch_rewritten_ && !for_texture) {
    // A texture's mark shields the page from the count only while it is recent; later even a
    // marked page can be unwatched.
    const bool holds_texture =
        record.state == PageState::kMarked && IsRecent(record.texture_mark_frame);
    if (record.state != PageState::kUnwatched && !holds_texture) CountRequest(record);
    return;
  }
  if (record.state == PageState::kUnwatched) Watch(record);
  if (for_texture) {
    record.state = PageState::kMarked;
    record.texture = true;
    record.texture_mark_frame = frame_;
  }
}

void WatchPolicy::CountRequest(PageRecord& record) {
  // Only the gap to the previous request counts: with a window of 16, requests in frames 10, 26
  // and 42 are in a row, and one in frame 59 starts again at 1.
  if (!IsRecent(record.last_request_frame)) record.requests_in_a_row = 0;
  record.last_request_frame = frame_;
  if (++record.requests_in_a_row < kRequestsToUnwatch) return;
  record.state = PageState::kUnwatched;
  record.texture = false;
  // The settling time runs from here, even before the first comparison.
  record.last_change_frame = frame_;
  ++unwatched_pages_;
}

void WatchPolicy::NoteComparison(uint32_t page, bool changed) {
  PageRecord& record = pages_[page];
  if (changed) {
    record.last_change_frame = frame_;
  } else if (frame_ - record.last_change_frame >= stable_window_) {
    Watch(record);
  }
}

void WatchPolicy::MarkResolve(uint32_t page) {
  PageRecord& record = pages_[page];
  Watch(record);
  record.state = PageState::kMarked;
  record.resolve = true;
}

void WatchPolicy::UnmarkResolve(uint32_t page) {
  PageRecord& record = pages_[page];
  record.resolve = false;
  if (record.state == PageState::kMarked && !record.texture) Watch(record);
}

void WatchPolicy::Watch(PageRecord& record) {
  if (record.state == PageState::kUnwatched) --unwatched_pages_;
  record.state = PageState::kWatched;
  record.requests_in_a_row = 0;
  record.last_request_frame = 0;
}

}  // namespace kestrane
