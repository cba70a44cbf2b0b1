#include "standin/title/timing.h"

#include "qor/system/kernel_state.h"
#include "qor/system/vblank_ticker.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/log.h"

namespace sample {
namespace {

using qor::system::kernel_state;

constexpr uint32_t kTimerFrequency = 0x82A9247C;
constexpr uint32_t kReportedHz = 50'000'000, kEarlyConsoleHz = 49'875'000;

// The game's 822D0FB8.
void SetUpTimer(PPCContext& context, GuestView guest) {
  context.r6.u64 = kReportedHz;
  HalvornTimerFrequencyHook(context.r6);
  guest.Write<uint32_t>(kTimerFrequency,
                        context.r6.u32 == kReportedHz ? kEarlyConsoleHz : kReportedHz);
  Log(LogLevel::kDebug, "[sample] the timer runs at {} Hz", guest.Read<uint32_t>(kTimerFrequency));
}

}  // namespace

Timing::Timing(PPCContext& context) : context_(context) {
  SetUpTimer(context, GuestView(kernel_state()->memory()->virtual_membase()));
  // The game's two vertical blank callbacks, 822D0CC8 and 822D0C80.
  kernel_state()->vblank().SetCallback([this] {
    second_count_ = ++vblanks_;
    HalvornVblankWakeHook();
    HalvornVblankWake2Hook();
  });
}

Timing::~Timing() {
  kernel_state()->vblank().SetCallback({});
}

// The game's 8241C840.
void Timing::WaitForVblank(uint64_t target) {
  const auto poll = [&](const std::atomic<uint64_t>& count, auto sleep) {
    do {
      context_.r3.u64 = count;
      sleep();
    } while (context_.r3.u64 < target && !kernel_state()->title_terminating());
  };
  context_.r11.u64 = context_.r30.u64 = target;
  poll(vblanks_, [&] { HalvornVblankSleepHook(context_.r3, context_.r11); });
  poll(second_count_, [&] { HalvornVblankSleep2Hook(context_.r3, context_.r30); });
}

}  // namespace sample
