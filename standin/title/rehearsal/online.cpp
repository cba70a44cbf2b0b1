// Hosting a match, and the menu item that leads there.

#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/text.h"

namespace sample::rehearsal {
namespace {

constexpr uint32_t kMatchOutsideWait = 88, kMatchTotalWait = 100, kMatchSize = 116;
constexpr uint32_t kOutsideWaitMs = 30'000, kTotalWaitMs = 45'000;
constexpr uint32_t kOnlineItemKey = 0x2725B21F;

}  // namespace

// r3: the match's record.
void HostMatch(PPCContext& context, uint8_t* base) {
  const GuestView guest(base);
  context.r31 = context.r3;
  guest.Write<uint32_t>(context.r31.u32 + kMatchOutsideWait, kOutsideWaitMs);
  guest.Write<uint32_t>(context.r31.u32 + kMatchTotalWait, kTotalWaitMs);
  HalvornMatchmakerHook(context.r31);
}

// r3: a text's key. There are no texts, so it returns the key that it would look up.
void LookUpText(PPCContext& context, uint8_t* /*base*/) {
  HalvornTextKeyHook(context.r3);
}

std::string DrillOnline(Engine& engine) {
  const uint32_t match = NewRecord(kMatchSize);
  Call(engine, kHostMatch, match);
  const uint32_t text = Call(engine, kLookUpText, kOnlineItemKey);
  return Format("the host waits {} of {} ms; menu text {:08X}",
                engine.guest().Read<uint32_t>(match + kMatchOutsideWait),
                engine.guest().Read<uint32_t>(match + kMatchTotalWait), text);
}

}  // namespace sample::rehearsal
