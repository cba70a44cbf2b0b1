/*
 * Measures the run from `mark_` to the reading it is given and writes that span, in whole seconds,
 * for the title in the profile's folder. The public methods only choose the shortest span worth
 * writing. A shorter one counts as success and leaves `mark_` where it is, so the span goes on
 * growing.
 */
#include "launcher/profiles/playtime_counter.h"

#include <utility>

#include "common/identity.h"
#include "launcher/base/log.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "src/profile_store/playtime.h"

namespace launcher {
namespace {

using std::chrono::seconds;

constexpr seconds kWriteInterval{60};
constexpr seconds kShortestSession{10};

}  // namespace

bool PlaytimeCounter::TickPlaytime(Time now) {
  return WriteIfAtLeast(kWriteInterval, now);
}

bool PlaytimeCounter::StopPlaytime(Time now) {
  // After a first write, even one more second is worth adding.
  return WriteIfAtLeast(counted_ ? seconds(1) : kShortestSession, now);
}

bool PlaytimeCounter::WriteSoFar(Time now) {
  return StopPlaytime(now);
}

bool PlaytimeCounter::WriteIfAtLeast(seconds shortest, Time now) {
  const auto span = std::chrono::floor<seconds>(now - mark_);
  if (span < shortest) return true;
  // Only the end comes from the wall clock; the length is the caller's, so setting the clock moves
  // the span but cannot stretch it.
  const int64_t end = platform::UnixNow();
  platform::Path damaged;
  const bool written = profile_store::WritePlaytime(folder_, common::kTitleId, end - span.count(),
                                                    end, !counted_, &damaged);
  if (!damaged.empty()) {
    LogLine("play time: the file was damaged; its bytes are kept in {}",
            platform::Utf8FromPath(damaged));
  }
  if (!written) {
    // Nothing makes it again: the span waits, with those after it, for the folder to come back.
    if (!platform::IsFolder(folder_) && !std::exchange(gone_logged_, true)) {
      LogLine("play time: {} is gone; nothing is counted while it is away",
              platform::Utf8FromPath(folder_));
    }
    return false;
  }
  counted_ = true;
  mark_ += span;  // The fraction of a second counts towards the next span.
  return true;
}

}  // namespace launcher
