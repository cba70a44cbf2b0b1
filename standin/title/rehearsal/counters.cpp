// What the game counts in frames, and its loops that poll.

#include <atomic>
#include <type_traits>

#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/text.h"

namespace sample::rehearsal {
namespace {

constexpr uint32_t kTimeOutFrames = 0x82839118;
constexpr uint32_t kFrameDelta = 0x82A9248C;
constexpr int32_t kFiveFrames = 5;

// What a value has become once a hook has seen it in a register.
template <typename Value, typename Hook>
Value Hooked(PPCRegister& cell, Value value, Hook hook) {
  if constexpr (std::is_floating_point_v<Value>) {
    cell.f64 = value;
    hook();
    return cell.f64;
  } else {
    cell.s64 = value;
    hook();
    return cell.s32;
  }
}

std::atomic<uint32_t> progress = 0;

double CallWithFloat(Engine& engine, uint32_t function, double value) {
  Call(engine, function, value);
  return engine.context().f1.f64;
}

}  // namespace

// r3: the frames of the way in, and as many of the way out. Returns vertical blanks.
void AnimationLength(PPCContext& c, uint8_t* /*base*/) {
  const auto scale = [&] { HalvornFrameCountScaleHook(c.r30); };
  c.r3.s64 = Hooked(c.r30, c.r3.s32, scale) + Hooked(c.r30, c.r3.s32, scale);
}

void TimeOutLength(PPCContext& c, uint8_t* base) {
  c.r3.s64 = Hooked(c.r10, GuestView(base).Read<int32_t>(kTimeOutFrames),
                    [&] { HalvornFrameCountScale2Hook(c.r10); });
}

// r3: a count of vertical blanks. r4: whether it has only just been advanced. Either way the game
// counts it at one of two places.
void IsFifthFrame(PPCContext& c, uint8_t* /*base*/) {
  c.r3.u64 = Hooked(c.r11, c.r3.s32, [&] { HalvornFiveFrameCountHook(c.r11); }) == kFiveFrames;
}

// These take a console frame's amount in f1 or r3, and return that of a vertical blank.
void SpinnerStep(PPCContext& c, uint8_t* /*base*/) {
  c.f1.f64 = Hooked(c.f31, c.f1.f64, [&] { HalvornFrameTimeScaleHook(c.f31); });
}

// The pulse takes two steps in a frame.
void PulseStep(PPCContext& c, uint8_t* /*base*/) {
  c.f1.f64 = Hooked(c.f31, c.f1.f64, [&] { HalvornFrameTimeScale2Hook(c.f31); }) +
             Hooked(c.f0, c.f1.f64, [&] { HalvornFrameTimeScale2Hook(c.f0); });
}

void ClockStep(PPCContext& c, uint8_t* /*base*/) {
  c.r3.s64 = Hooked(c.r10, c.r3.s32, [&] { HalvornFrameStepCarryHook(c.r10); });
}

void LimitDelta(PPCContext& c, uint8_t* /*base*/) {
  c.f1.f64 = Hooked(c.f31, c.f1.f64, [&] { HalvornFrameDeltaClampHook(c.f31); });
}

void FrameOffset(PPCContext& c, uint8_t* /*base*/) {
  HalvornWrapSixtyHook(c.f1);
}

void DecayFactor(PPCContext& c, uint8_t* /*base*/) {
  HalvornFrameDecayHook(c.f1);
}

// These two take a key in r3, a value in f1 and the previous frame's value in f2. They return the
// motion in f1, and in r3 the vertical blanks that it is to count for.
void WhammyMotion(PPCContext& c, uint8_t* /*base*/) {
  c.r31 = c.r3;
  c.f31 = c.f30 = c.f1;
  // Two values are kept for the bar, each with a history of its own.
  const double first =
      Hooked(c.f13, c.f2.f64, [&] { HalvornConsoleFrameValueHook(c.r31, c.f31, c.f13); });
  const double second =
      Hooked(c.f0, c.f2.f64, [&] { HalvornConsoleFrameValue2Hook(c.r31, c.f30, c.f0); });
  c.f1.f64 -= (first + second) / 2;
  c.r3.s64 = Hooked(c.r10, kFiveFrames, [&] { HalvornFrameCountScale3Hook(c.r10); });
}

void TiltMotion(PPCContext& c, uint8_t* /*base*/) {
  c.r31 = c.r3;
  c.f0 = c.f1;
  c.f1.f64 -= Hooked(c.f13, c.f2.f64, [&] { HalvornConsoleFrameValueHook(c.r31, c.f0, c.f13); });
  c.r3.s64 = Hooked(c.r9, kFiveFrames, [&] { HalvornFrameCountScale3Hook(c.r9); });
}

// r3: the progress last seen. Returns once there is more.
void WaitForProgress(PPCContext& c, uint8_t* /*base*/) {
  do {
    c.r11 = c.r3;
    c.r10.u64 = progress;
    HalvornWaitSlice2Hook(c.r11, c.r10);
  } while (c.r11.u32 == c.r10.u32);
}

void GiveWay(PPCContext& /*context*/, uint8_t* /*base*/) {
  HalvornWaitSlice3Hook();
}

std::string DrillFrameCounts(Engine& engine) {
  constexpr int32_t kFrames = 30;
  engine.guest().Write<int32_t>(kTimeOutFrames, kFrames);
  int32_t fifth = 1;
  while (!Call(engine, kIsFifthFrame, fifth, true)) ++fifth;
  const uint32_t animation = Call(engine, kAnimationLength, kFrames);
  const uint32_t time_out = Call(engine, kTimeOutLength);
  const uint32_t first_step = Call(engine, kClockStep, 3);
  return Format("blanks: fifth frame {}, animation {}, time-out {}; two clock steps {}", fifth,
                animation, time_out, first_step + Call(engine, kClockStep, 3));
}

std::string DrillFrameSteps(Engine& engine) {
  struct Step {
    const char* name;
    uint32_t function;
    double on_console;
  };
  constexpr Step kSteps[] = {{"spinner", kSpinnerStep, 1},
                             {"pulse", kPulseStep, 1},
                             {"delta", kLimitDelta, 0.5},
                             {"offset", kFrameOffset, 59},
                             {"decay", kDecayFactor, 0.25}};
  engine.guest().Write<float>(kFrameDelta, 0.25f);
  std::string report = "steps:";
  for (const Step& step : kSteps) {
    report += Format(" {} {}", step.name, CallWithFloat(engine, step.function, step.on_console));
  }
  return report;
}

// Both values grow by one in every frame.
std::string DrillDifferences(Engine& engine) {
  static double value = 0;
  ++value;
  std::string report = "motion:";
  for (const uint32_t function : {kWhammyMotion, kTiltMotion}) {
    engine.context().f2.f64 = value - 1;
    const uint32_t blanks = Call(engine, function, /*key=*/function, value);
    report += Format(" {} for {} blanks", engine.context().f1.f64, blanks);
  }
  return report;
}

std::string DrillPolling(Engine& engine) {
  const uint32_t before = progress;
  engine.jobs().Queue([] { ++progress; });
  Call(engine, kGiveWay);
  Call(engine, kWaitForProgress, before);
  return Format("jobs run by a worker: {}", progress - before);
}

}  // namespace sample::rehearsal
