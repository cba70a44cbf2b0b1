/*
 * Adjusts two things about online play as the game passes through: how long a hosted match waits,
 * and which text the main menu looks up. The matchmaking hook lowers two wait times inside the
 * guest's match record, and the text hook swaps one key for another in a register. Both read their
 * flags on every call, so a changed setting counts from the next call.
 */
#include "src/hooks/online.h"

#include <algorithm>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_INT32(halvorn_online_host_wait, 3, "Halvorn",
                 "Online play: the seconds the game's matchmaking hosts a match waiting for "
                 "players who are not in the party (strangers on Xbox Live; here, another group of "
                 "friends). 0 = the game's own (28 s plus up to 4, and up to 45 s in all), for two "
                 "groups that look for each other (Band vs Band)");
QOR_DEFINE_BOOL(halvorn_online_text, true, "Halvorn",
                "The main menu's online item named \"ONLINE\" (the game's PlayStation 3 text, in "
                "its language), not \"Xbox LIVE\" (false: as on the Xbox 360)");

constexpr uint32_t kMatchOutsideWaitMs = 88;
constexpr uint32_t kMatchTotalWaitMs = 100;
// The total wait is kept this much above the wait for outsiders: a setting of 3 gives 3000 ms and
// 5000 ms.
constexpr int64_t kExtraTotalMs = 2000;

constexpr uint32_t kServiceTextKey = 0x2725B21F;
constexpr uint32_t kOnlineTextKey = 0xE60E3E4A;

struct Wait {
  uint32_t games, ours;
};

Wait Shorten(qor::GuestView guest, uint32_t address, int64_t longest_ms) {
  const auto games = guest.Read<uint32_t>(address);
  // The wait is only ever lowered: with a limit of 3000, 28000 becomes 3000 but 1000 stays.
  // Comparing in 64 bits avoids mixing signs, and the result fits 32 bits because it is at most
  // the game's value.
  const auto ours = static_cast<uint32_t>(std::min<int64_t>(games, longest_ms));
  guest.Write<uint32_t>(address, ours);
  return {games, ours};
}

}  // namespace

void HalvornMatchmakerHook(PPCRegister& match) {
  const int64_t wait_ms = int64_t{QOR_FLAG(halvorn_online_host_wait)} * 1000;
  const auto guest = qor::GuestView::Current();
  // A setting of 0 or below leaves the record alone, which also keeps a negative limit out of
  // Shorten.
  if (wait_ms <= 0 || !guest || match.u32 == 0) return;
  const Wait outside = Shorten(*guest, match.u32 + kMatchOutsideWaitMs, wait_ms);
  const Wait total = Shorten(*guest, match.u32 + kMatchTotalWaitMs, wait_ms + kExtraTotalMs);
  QOR_LOG_INFO(
      "[matchmaking] the match hosted {} ms for players outside the party (the game's {} ms), {} "
      "ms in all (the game's {} ms)",
      outside.ours, outside.games, total.ours, total.games);
}

void HalvornTextKeyHook(PPCRegister& key) {
  if (key.u32 != kServiceTextKey || !QOR_FLAG(halvorn_online_text)) return;
  // Going through int32_t fills the upper half of the register with the key's sign bit, here set.
  key.s64 = static_cast<int32_t>(kOnlineTextKey);
  if (static halvorn::Once logged; logged.First()) {
    QOR_LOG_INFO(
        "[online_text] \"Xbox LIVE\" shown as the game's \"ONLINE\" (halvorn_online_text)");
  }
}
