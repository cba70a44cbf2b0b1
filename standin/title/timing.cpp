#include "standin/title/timing.h"

#include "standin/runtime/base/own_log.h"
#include "qor/system/kernel_state.h"
#include "qor/system/vblank_ticker.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "standin/title/hook_site.h"

namespace sample {
namespace {

using qor::system::kernel_state;

constexpr uint32_t kSetUpTimer = 0x822D0FB8;
constexpr uint32_t kVblankCallback = 0x822D0CC8;
constexpr uint32_t kSecondVblankCallback = 0x822D0C80;
constexpr uint32_t kWaitForVblank = 0x8241C840;

constexpr uint32_t kTimerFrequency = 0x82A9247C;
constexpr uint32_t kReportedHz = 50'000'000, kEarlyConsoleHz = 49'875'000;

void SetUpTimer(PPCContext& context, qor::GuestView guest) {
  static const HookSite hook(kSetUpTimer, "after 822D104C");
  context.r6.u64 = kReportedHz;
  hook(context);
  guest.Write<uint32_t>(kTimerFrequency,
                        context.r6.u32 == kReportedHz ? kEarlyConsoleHz : kReportedHz);
  QOR_LOG_DEBUG("[sample] the timer runs at {} Hz", guest.Read<uint32_t>(kTimerFrequency));
}

}  // namespace

Timing::Timing(PPCContext& context) : context_(context) {
  SetUpTimer(context, qor::GuestView(kernel_state()->memory()->virtual_membase()));
  kernel_state()->vblank().SetCallback([this] {
    static const HookSite wake(kVblankCallback, "after the counters");
    static const HookSite second_wake(kSecondVblankCallback, "after the counters");
    second_count_ = ++vblanks_;
    wake(callback_context_);
    second_wake(callback_context_);
  });
}

Timing::~Timing() {
  kernel_state()->vblank().SetCallback({});
}

void Timing::WaitForVblank(uint64_t target) {
  static const HookSite sleep(kWaitForVblank, "after 8241C950");
  static const HookSite second_sleep(kWaitForVblank, "after 8241CA9C");
  const auto poll = [&](const std::atomic<uint64_t>& count, const HookSite& hook) {
    do {
      context_.r3.u64 = count;
      hook(context_);
    } while (context_.r3.u64 < target && !kernel_state()->title_terminating());
  };
  context_.r11.u64 = context_.r30.u64 = target;
  poll(vblanks_, sleep);
  poll(second_count_, second_sleep);
}

}  // namespace sample
