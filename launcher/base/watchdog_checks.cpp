/*
 * Turns a series of observations into log lines and dumps. Once closing has begun, only its length
 * is checked; before that, each observation is tested for a stalled loop and for a hung window.
 * The members remember what was already reported, so a lasting fault is not logged at every check
 * and each kind of dump is tried once.
 */
#include "launcher/base/watchdog_checks.h"

#include <string_view>
#include <utility>

#include "launcher/base/log.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

constexpr auto kStallAfter = 3s;
constexpr auto kClosingTooLongAfter = 10s;
constexpr auto kSystemSeesHangAfter = 5s;
constexpr auto kHangDumpAfter = 10s;

double Seconds(WatchdogChecks::Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void Dump(std::string_view kind) {
  LogLine("watchdog: {}", WriteMiniDump(kind) ? "dump written" : "the dump could not be written");
}

}  // namespace

void WatchdogChecks::Check(const Observation& seen) {
  if (seen.closing_since) {
    CheckClosing(seen.now - *seen.closing_since);
    return;
  }
  CheckStall(seen);
  CheckHang(seen);
}

void WatchdogChecks::CheckClosing(Clock::duration closing_for) {
  // The flag is set only once the limit is reached, because || stops at the first true operand.
  if (closing_for < kClosingTooLongAfter || std::exchange(closing_dumped_, true)) return;
  LogLine("watchdog: still closing after {} s; writing {}", kClosingTooLongAfter.count(),
          DumpFileName("closing"));
  Dump("closing");
}

void WatchdogChecks::CheckStall(const Observation& seen) {
  if (!seen.last_beat) return;
  if (stalled_at_) {
    // The same beat means the same stall. If the last beat came at 100 s and the next at 107.5 s,
    // the line below says 7.5 s.
    if (seen.last_beat == stalled_at_) return;
    LogLine("watchdog: the main loop came round again, after {:.1f} s",
            Seconds(*seen.last_beat - *stalled_at_));
    stalled_at_.reset();
    return;
  }
  // A pause only prevents a new stall; one already reported still ends with the next beat, above.
  if (seen.paused || seen.now - *seen.last_beat <= kStallAfter) return;

  stalled_at_ = seen.last_beat;
  const bool first_stall = !std::exchange(stall_dumped_, true);
  LogLine("watchdog: the main loop has not come round for {} s{}", kStallAfter.count(),
          first_stall ? "; writing a dump" : "");
  if (!first_stall) return;
  if (WriteMiniDump("stall")) {
    LogLine("watchdog: {} written", DumpFileName("stall"));
  } else {
    LogLine("watchdog: the dump ({}) could not be written", DumpFileName("stall"));
  }
}

void WatchdogChecks::CheckHang(const Observation& seen) {
  if (!hung_since_) {
    if (!seen.window_hung) return;
    LogLine("watchdog: the window stopped answering Windows ({} s without taking its messages)",
            kSystemSeesHangAfter.count());
    // Set back by the time Windows takes to notice: a hang first seen at 20 s counts from 15 s, so
    // its dump is due at 25 s.
    hung_since_ = seen.now - kSystemSeesHangAfter;
    return;
  }

  const Clock::duration hung_for = seen.now - *hung_since_;
  if (!seen.window_hung) {
    LogLine("watchdog: the window answers again, after about {:.1f} s", Seconds(hung_for));
    hung_since_.reset();
  } else if (hung_for >= kHangDumpAfter && !std::exchange(hang_dumped_, true)) {
    LogLine("watchdog: not answering for {} s; writing {}", kHangDumpAfter.count(),
            DumpFileName("hang"));
    Dump("hang");
  }
}

}  // namespace launcher
