/*
 * Alters the fret words that the game is about to judge, for two options that are off by default.
 * For the front end, a player is armed when the held frets differ from the remembered ones, and
 * while armed has the remembered word overwritten until a clear hook disarms him. For sustains,
 * the time at which each fret was last held is noted, and frets let go within the leniency are put
 * back into the held word. Both keep their state by the player's guest address, where 0 means no
 * player.
 */
#include "src/hooks/gameplay.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/clock.h"
#include "src/hooks/shared_state.h"

namespace {

using namespace halvorn;

QOR_DEFINE_BOOL(halvorn_infinite_front_end, false, "Halvorn",
                "Hammer-ons, pull-offs and taps fretted before they reach the hit window count as "
                "they enter it, as in some other rhythm games; a miss clears it; false = as on the "
                "console");
QOR_DEFINE_INT32(halvorn_sustain_leniency_ms, 0, "Halvorn",
                 "Sustain drop leniency in milliseconds (0-200 by 5 in the launcher): a sustained "
                 "note's fret let go is still held for that long, so letting go a moment early or "
                 "lifting a fret for an instant does not drop the sustain; 0 = as on the console");

constexpr uint32_t kPlayerRememberedFrets = 0xC0E8;
constexpr uint32_t kPlayerSustainFrets = 0xC1F4;
constexpr uint32_t kFrameHeldFrets = 88;
constexpr uint32_t kFrameBlocksFrontEnd = 124;

constexpr uint32_t kFrets[] = {0x1, 0x10, 0x100, 0x1000, 0x10000};
constexpr int kLongestLeniencyMs = 500;

// A ninth player takes the place of the first.
template <typename State>
class PlayerTable {
 public:
  State& operator[](uint32_t player) {
    // Slots fill from the front and are never emptied, so a known player is met before the first
    // free slot. The player must not be 0, which marks a free slot; the hooks turn that away
    // before they come here.
    auto slot = std::ranges::find_if(
        slots_, [&](const Slot& slot) { return slot.player == player || slot.player == 0; });
    if (slot == slots_.end()) slot = slots_.begin();
    // Taking over a slot also resets its state, so a new player does not inherit the armed flag or
    // the fret times of the one before.
    if (slot->player != player) *slot = {player};
    return slot->state;
  }

 private:
  struct Slot {
    uint32_t player = 0;
    State state = {};
  };
  std::array<Slot, 8> slots_;
};

// Its hooks all sit in one guest function, which one thread runs.
PlayerTable<bool> front_end_armed;

// The lock is held over the whole pass through the frets, since a lookup in the table may replace
// a slot.
std::mutex sustain_mutex;
// An empty time means that the fret has not been seen held since the player got the slot, so it
// cannot count as just let go.
PlayerTable<std::array<std::optional<Clock::time_point>, std::size(kFrets)>> frets_last_held;

bool FrontEndOn() {
  static const bool on = QOR_FLAG(halvorn_infinite_front_end);
  return on;
}

struct Lifted {
  uint32_t frets = 0;
  Milliseconds longest{0};
};

// Notes the held frets, and finds those of the sustain that were held within the leniency.
Lifted JustLifted(uint32_t player, uint32_t held, uint32_t sustain, Milliseconds leniency) {
  const Clock::time_point now = Now();
  const std::lock_guard lock(sustain_mutex);
  Lifted lifted;
  for (size_t i = 0; i < std::size(kFrets); ++i) {
    auto& last_held = frets_last_held[player][i];
    // With a leniency of 50 ms, a sustained fret last held 30 ms ago is returned and one of 80 ms
    // ago is not. The time is renewed only from the word as it came in, before any fret is added
    // to it, so a fret that is merely kept does not extend its own leniency.
    if (held & kFrets[i]) {
      last_held = now;
    } else if ((sustain & kFrets[i]) && last_held && now - *last_held <= leniency) {
      lifted.frets |= kFrets[i];
      lifted.longest = std::max<Milliseconds>(lifted.longest, now - *last_held);
    }
  }
  return lifted;
}

}  // namespace

void HalvornFrontEndHook(PPCRegister& stack, PPCRegister& player) {
  const auto guest = qor::GuestView::Current();
  if (!FrontEndOn() || player.u32 == 0 || !guest) return;
  const auto held = guest->Read<uint32_t>(stack.u32 + kFrameHeldFrets);
  bool& armed = front_end_armed[player.u32];
  // The two words differ already, so nothing has to be made up in this frame. It only arms the
  // player for the frames that follow.
  if (held != guest->Read<uint32_t>(player.u32 + kPlayerRememberedFrets)) {
    armed = true;
    return;
  }
  // A frame that blocks the front end does not disarm the player, so the next one that does not
  // block it can still act.
  if (!armed || guest->Read<uint32_t>(stack.u32 + kFrameBlocksFrontEnd) != 0) return;
  // The complement differs from the held word in every bit, so a comparison of the two finds a
  // change whatever is held, even with no fret at all. Held frets of 0x10 are remembered as
  // 0xFFFFFFEF.
  guest->Write<uint32_t>(player.u32 + kPlayerRememberedFrets, ~held);
  if (static Once logged; logged.First()) {
    QOR_LOG_INFO(
        "[gameplay] infinite front-end: frets held since before the note are taken as it enters "
        "the window (halvorn_infinite_front_end)");
  }
}

void HalvornFrontEndClearHook(PPCRegister& player) {
  // Without a fresh change of frets the hook above does nothing more for this player.
  if (FrontEndOn() && player.u32 != 0) front_end_armed[player.u32] = false;
}

void HalvornFrontEndClear2Hook(PPCRegister& player) {
  HalvornFrontEndClearHook(player);
}

void HalvornFrontEndClear3Hook(PPCRegister& player) {
  HalvornFrontEndClearHook(player);
}

void HalvornSustainHeldHook(PPCRegister& held, PPCRegister& excluded, PPCRegister& player) {
  static const int leniency_ms =
      std::clamp(QOR_FLAG(halvorn_sustain_leniency_ms), 0, kLongestLeniencyMs);
  const auto guest = qor::GuestView::Current();
  // With no leniency the fret times are not even recorded, and the game's word stays untouched.
  if (leniency_ms == 0 || player.u32 == 0 || !guest) return;

  const auto sustain = guest->Read<uint32_t>(player.u32 + kPlayerSustainFrets);
  const Lifted lifted = JustLifted(player.u32, held.u32, sustain, Milliseconds(leniency_ms));
  // The exclusion is applied after the times were noted, so an excluded fret still has its last
  // time on record for a later call.
  const uint32_t kept = lifted.frets & ~excluded.u32;
  if (kept == 0) return;
  // Frets are only added here; those the game already counts as held stay.
  held.u64 = held.u32 | kept;
  if (static AtMost logged(6); logged.Take()) {
    QOR_LOG_INFO(
        "[gameplay] a sustain's fret {:05X} let go {:.0f} ms ago still held "
        "(halvorn_sustain_leniency_ms {})",
        kept, lifted.longest.count(), leniency_ms);
  }
}
