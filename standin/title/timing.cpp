#include "standin/title/timing.h"

#include <atomic>

#include "qor/system/kernel_state.h"
#include "qor/system/vblank_ticker.h"
#include "standin/title/guest_frame.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/log.h"

namespace sample {
namespace {

using qor::system::kernel_state;

constexpr uint32_t kReturnToMainLoop = 0x820E0100;

constexpr uint32_t kTimerFrequency = 0x82A9247C;
constexpr uint32_t kReportedHz = 50'000'000, kEarlyConsoleHz = 49'875'000;

std::atomic<uint64_t> vblank_count = 0;
std::atomic<uint64_t> second_vblank_count = 0;  // Follows the first.

uint8_t* GuestBase() {
  return kernel_state()->memory()->virtual_membase();
}

}  // namespace

void SetUpTimer(PPCContext& context, uint8_t* base) {
  const GuestView guest(base);
  context.r6.u64 = kReportedHz;
  HalvornTimerFrequencyHook(context.r6);
  guest.Write<uint32_t>(kTimerFrequency,
                        context.r6.u32 == kReportedHz ? kEarlyConsoleHz : kReportedHz);
  Log(LogLevel::kDebug, "[sample] the timer runs at {} Hz", guest.Read<uint32_t>(kTimerFrequency));
}

// r3: the count of vertical blanks to wait for. Also returns when the title is asked to end.
void PollVblank(PPCContext& context, uint8_t* /*base*/) {
  const uint64_t target = context.r3.u64;
  const auto poll = [&](const std::atomic<uint64_t>& count, auto sleep) {
    do {
      context.r3.u64 = count;
      sleep();
    } while (context.r3.u64 < target && !kernel_state()->title_terminating());
  };
  context.r11.u64 = context.r30.u64 = target;
  poll(vblank_count, [&] { HalvornVblankSleepHook(context.r3, context.r11); });
  poll(second_vblank_count, [&] { HalvornVblankSleep2Hook(context.r3, context.r30); });
}

Timing::Timing(PPCContext& context) : context_(context) {
  vblank_count = second_vblank_count = 0;
  GuestFrame(context, GuestBase()).Call(kSetUpTimer, kReturnToMainLoop);
  // The game's two vertical blank callbacks, 822D0CC8 and 822D0C80, which the runtime's ticker
  // calls on a thread of its own.
  kernel_state()->vblank().SetCallback([] {
    second_vblank_count = ++vblank_count;
    HalvornVblankWakeHook();
    HalvornVblankWake2Hook();
  });
}

Timing::~Timing() {
  kernel_state()->vblank().SetCallback({});
}

uint64_t Timing::vblanks() {
  return vblank_count;
}

void Timing::WaitForVblank(uint64_t target) {
  GuestFrame(context_, GuestBase()).Call(kPollVblank, kReturnToMainLoop, target);
}

}  // namespace sample
