/*
 * Corrects numbers that the game keeps in frames for a vertical blank that is not 60 Hz. Waits
 * become deadlines on the steady clock, counts become numbers of vertical blanks, and steps shrink
 * or grow by 60 over the current rate. The hooks ask PacedHz() for that rate and leave their
 * registers alone when it is empty. The begin hook of a wait stores the deadline that the count
 * hook reads, under one mutex; the past values of the two console-frame hooks lie under another.
 */
#include "src/hooks/frame_pacing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/clock.h"
#include "src/hooks/frame_rate.h"
#include "src/hooks/shared_state.h"

namespace halvorn {
namespace {

constexpr uint32_t kWaitingScriptName = 48;
constexpr uint32_t kScriptsCountingVblanks[] = {0x647F97EE, 0x716BADDC, 0x74B936AB, 0x827BA6B0};
constexpr uint32_t kFrameDeltaAddress = 0x82A9248C;

// How far apart two times may be and still belong to the same frame.
Seconds Slack(double hz) {
  // One and a half vertical blanks: 12.5 ms at 120 Hz, 25 ms at 60 Hz. It shrinks as the rate
  // rises, so it stays below the length of two blanks.
  return Seconds(1.5 / hz);
}

std::mutex wait_mutex;
std::unordered_map<uint32_t, Clock::time_point> wait_deadlines;  // By the script's address.

bool CountsVblanks(uint32_t script) {
  const auto guest = qor::GuestView::Current();
  return guest && std::ranges::count(kScriptsCountingVblanks,
                                     guest->Read<uint32_t>(script + kWaitingScriptName)) > 0;
}

// The recent values of one of the game's variables.
class History {
 public:
  // Goes from the newest value to older ones and stops at the first that is old enough. At 120 Hz
  // the bounds are 12.5 and 29.2 ms: the value of 8.3 ms ago is passed over, the one of 16.7 ms
  // ago is taken. If the first old enough is beyond the upper bound, as after a pause, there is no
  // answer, since those further back are older still.
  std::optional<float> ConsoleFrameAgo(Clock::time_point now, double hz) const {
    const Seconds console_frame(1 / kConsoleHz);
    for (size_t back = 1; back <= std::min(count_, kLength); ++back) {
      const Sample& sample = samples_[(count_ - back) % kLength];
      const Seconds age = now - sample.time;
      if (age < console_frame - Seconds(0.5 / hz)) continue;
      return age <= console_frame + Slack(hz) ? std::optional(sample.value) : std::nullopt;
    }
    return std::nullopt;
  }

  // The count only grows, and its remainder by 32 picks the slot, so the 33rd value replaces the
  // first.
  void Add(Clock::time_point now, float value) { samples_[count_++ % kLength] = {now, value}; }

 private:
  // Enough for the highest rate that VblankHz() gives: at 1000 Hz, with one value in each blank, a
  // console frame lies about 17 values back.
  static constexpr size_t kLength = 32;
  struct Sample {
    Clock::time_point time;
    float value = 0;
  };

  std::array<Sample, kLength> samples_;
  size_t count_ = 0;
};

std::mutex history_mutex;
// Two tables, so that a key which reaches both hooks does not mix the values of two variables.
std::unordered_map<uint32_t, History> first_histories, second_histories;

void SpanConsoleFrame(std::unordered_map<uint32_t, History>& histories, uint32_t key, double value,
                      PPCRegister& previous) {
  const auto hz = PacedHz();
  if (!hz) return;
  const Clock::time_point now = Now();
  const std::lock_guard lock(history_mutex);
  History& history = histories[key];
  // With no fitting value, as in the first frames of a key, the register keeps what the game had
  // stored. The current value is added in either case, or the history would never fill.
  if (const auto earlier = history.ConsoleFrameAgo(now, *hz)) previous.f64 = *earlier;
  history.Add(now, static_cast<float>(value));
}

int32_t VblanksFor(int32_t frames, double hz) {
  // Rounded to the nearest whole blank: 5 frames are 10 blanks at 120 Hz and 12 at 144 Hz.
  return static_cast<int32_t>(std::llround(frames * hz / kConsoleHz));
}

}  // namespace
}  // namespace halvorn

using namespace halvorn;

void HalvornFrameWaitBeginHook(PPCRegister& script, PPCRegister& frames) {
  const auto hz = PacedHz();
  if (!hz) return;
  const Clock::time_point now = Now();
  const std::lock_guard lock(wait_mutex);
  if (CountsVblanks(script.u32)) {
    // These scripts do their own counting in vertical blanks. With the entry gone, the count hook
    // finds no deadline and leaves their count to the game.
    wait_deadlines.erase(script.u32);
    return;
  }
  // A wait that follows another goes on from its deadline, so that a chain of them does not drift.
  Clock::time_point& deadline = wait_deadlines.try_emplace(script.u32, now).first->second;
  // An old deadline is carried on only if it is close to now, earlier or later. At 120 Hz, a wait
  // of 2 frames begun at 0 ms ends at 33.3 ms; a next wait begun at 35 ms counts from 33.3, but
  // one begun at 60 ms counts from 60. A new entry starts at now and passes this test.
  if (std::chrono::abs(now - deadline) > Slack(*hz)) deadline = now;
  deadline += std::chrono::duration_cast<Clock::duration>(Seconds(frames.s32 / kConsoleHz));
}

void HalvornFrameWaitCountHook(PPCRegister& script, PPCRegister& frames_left) {
  const auto hz = PacedHz();
  if (!hz) return;
  const Clock::time_point now = Now();
  const std::lock_guard lock(wait_mutex);
  // The entry is left in place when the wait ends, because the script's next wait may go on from
  // its deadline. There is none for a wait that began while no correction applied, and the game's
  // own count then stands.
  const auto wait = wait_deadlines.find(script.u32);
  if (wait == wait_deadlines.end()) return;
  if (static Once logged; logged.First()) {
    QOR_LOG_INFO("[frame rate] script waits in game frames last as at 60 FPS (vblank at {:.0f} Hz)",
                 *hz);
  }
  // The game subtracts one next, and the wait ends at zero.
  frames_left.s64 = wait->second - now < Slack(*hz) ? 1 : 2;
}

void HalvornConsoleFrameValueHook(PPCRegister& key, PPCRegister& value, PPCRegister& previous) {
  SpanConsoleFrame(first_histories, key.u32, value.f64, previous);
}

void HalvornConsoleFrameValue2Hook(PPCRegister& key, PPCRegister& value, PPCRegister& previous) {
  SpanConsoleFrame(second_histories, key.u32, value.f64, previous);
}

void HalvornFrameCountScaleHook(PPCRegister& count) {
  if (const auto hz = PacedHz()) count.s64 = VblanksFor(count.s32, *hz);
}

void HalvornFrameCountScale2Hook(PPCRegister& count) {
  HalvornFrameCountScaleHook(count);
}

void HalvornFrameCountScale3Hook(PPCRegister& count) {
  HalvornFrameCountScaleHook(count);
}

void HalvornFiveFrameCountHook(PPCRegister& counter) {
  // The game tests for equality with 5, so the register shows 5 in the one blank that matches and
  // 0 in the rest. At 120 Hz a counter of 10 becomes 5, while 5 itself becomes 0 and does not
  // match too early.
  constexpr int32_t kFrames = 5;
  if (const auto hz = PacedHz())
    counter.s64 = counter.s32 == VblanksFor(kFrames, *hz) ? kFrames : 0;
}

void HalvornFrameTimeScaleHook(PPCRegister& step) {
  // At 120 Hz a step of 1 becomes 0.5, and two blanks add up to one console frame.
  if (const auto hz = PacedHz()) step.f64 *= kConsoleHz / *hz;
}

void HalvornFrameTimeScale2Hook(PPCRegister& step) {
  // Rounded to single precision, as a register that holds a single must contain a value that a
  // float can represent.
  if (const auto hz = PacedHz()) step.f64 = static_cast<float>(kConsoleHz / *hz * step.f64);
}

void HalvornFrameStepCarryHook(PPCRegister& step) {
  static std::atomic<double> carry = 0;
  const auto hz = PacedHz();
  if (!hz) return;
  // The fraction cut off here is added to the next step. At 144 Hz, steps of 1 become 0, 0, 1 and
  // so on, which makes 5 in 12 blanks, where plain truncation would give 0 for good. Using floor
  // keeps the carry between 0 and 1 for negative steps as well. The carry is one for all calls of
  // this hook.
  const double exact = kConsoleHz / *hz * step.s32 + carry;
  carry = exact - std::floor(exact);
  step.s64 = static_cast<int64_t>(std::floor(exact));
}

void HalvornFrameDeltaClampHook(PPCRegister& delta) {
  const auto guest = qor::GuestView::Current();
  if (!guest || !PacedHz()) return;
  const float frame_delta = guest->Read<float>(kFrameDeltaAddress);
  // Only lowers the value, and only when the game's frame delta is above zero; a delta of 0 would
  // otherwise freeze whatever is moved by it.
  if (frame_delta > 0 && delta.f64 > frame_delta) delta.f64 = frame_delta;
}

void HalvornWrapSixtyHook(PPCRegister& value) {
  constexpr double kPeriod = 60;
  // Brings the value to within 30 of zero by taking away the nearest multiple of 60: 70 becomes 10
  // and 50 becomes -10. Exactly 30 becomes -30, because round() takes halves away from zero.
  if (PacedHz()) value.f64 -= std::round(value.f64 / kPeriod) * kPeriod;
}

void HalvornFrameDecayHook(PPCRegister& factor) {
  const auto hz = PacedHz();
  // A factor applied in each frame needs a power and not a product. At 120 Hz 0.9 becomes about
  // 0.949, and two blanks multiply to 0.9 again. Zero and negative factors are left out, since a
  // fractional power of a negative number is not a number.
  if (hz && factor.f64 > 0) factor.f64 = static_cast<float>(std::pow(factor.f64, kConsoleHz / *hz));
}
