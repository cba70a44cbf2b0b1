/*
 * Gives a script the button presses that fell between two of its looks at the input. The record
 * hook keeps the latest button words of up to four sources in rings; a catch-up hook adds the
 * skipped ones to the source's word in guest memory, and its restore hook takes them out again.
 * Rings and looks are shared under input_mutex, but the patches are per thread, so both hooks of a
 * pair must run on the same thread. Without a paced rate nothing is recorded or added.
 */
#include "src/hooks/button_catch_up.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/clock.h"
#include "src/hooks/frame_rate.h"
#include "src/hooks/shared_state.h"

namespace halvorn {
namespace {

constexpr uint32_t kSourceButtons = 52;
constexpr uint32_t kBackButton = 0x100;
constexpr size_t kSources = 4;
// A power of two, so that `count % kKeptWords` runs on without a jump when the 32-bit count wraps.
constexpr uint32_t kKeptWords = 32;
constexpr size_t kLooksBeforePruning = 256;
constexpr std::chrono::seconds kLookLifetime{1};
constexpr int kPeriodsUntilStale = 4;

// The latest button words of an input source. The newest is number `count`.
struct InputRing {
  struct Entry {
    uint32_t buttons = 0;
    Clock::time_point time;
  };

  uint32_t source = 0;
  uint32_t count = 0;
  std::array<Entry, kKeptWords> entries;
};

// The counts of a ring at which a script last looked at it, and looked before that.
struct Look {
  uint32_t last = 0;
  uint32_t previous = 0;
  Clock::time_point time;
};

struct Patch {
  uint32_t address = 0;  // 0: nothing was written.
  uint32_t written = 0;
  uint32_t original = 0;
};
using Patches = std::array<Patch, kSources>;

std::mutex input_mutex;
std::array<InputRing, kSources> rings;
std::unordered_map<uint64_t, Look> looks;  // By script and source.

thread_local Patches button_patches;
thread_local Patches star_power_patches;

// With `previous` at 10 and `count` at 13, this joins words 12 and 11: 13 is the newest and is
// left out, and 10 was already there at the earlier look.
uint32_t SkippedButtons(const InputRing& ring, uint32_t script, Clock::time_point now,
                        Seconds period) {
  const auto [entry, is_new] = looks.try_emplace(uint64_t{script} << 32 | ring.source);
  Look& look = entry->second;
  // A first look, or one after a long pause, starts from the present count and so finds nothing
  // skipped.
  if (is_new || now - look.time > kPeriodsUntilStale * period) {
    look.previous = ring.count;
  } else if (ring.count != look.last) {
    look.previous = look.last;
  }
  look.last = ring.count;
  look.time = now;

  uint32_t buttons = 0;
  const uint32_t since_previous = std::min(ring.count - look.previous, kKeptWords);
  for (uint32_t back = 1; back < since_previous; ++back) {
    const InputRing::Entry& skipped = ring.entries[(ring.count - back) % kKeptWords];
    if (now - skipped.time <= period) buttons |= skipped.buttons;
  }
  return buttons;
}

// Returns the buttons that were added.
uint32_t CatchUp(uint32_t script, Patches& patches) {
  // Cleared before the early return, so that Restore finds nothing old to undo.
  patches = {};
  const auto hz = PacedHz();
  const auto guest = qor::GuestView::Current();
  if (!hz || !guest) return 0;
  const Clock::time_point now = Now();
  const Seconds period(1 / *hz + 1 / kConsoleHz);

  const std::lock_guard lock(input_mutex);
  if (looks.size() > kLooksBeforePruning) {
    std::erase_if(looks, [&](const auto& look) { return now - look.second.time > kLookLifetime; });
  }
  uint32_t all_added = 0;
  // The rings are taken from the front, so the first free one ends the search.
  for (size_t slot = 0; slot < kSources && rings[slot].source != 0; ++slot) {
    const uint32_t address = rings[slot].source + kSourceButtons;
    const auto held = guest->Read<uint32_t>(address);
    // Only buttons not already held count as added: skipped 0x300 with 0x100 held adds 0x200.
    const uint32_t added = SkippedButtons(rings[slot], script, now, period) & ~held;
    if (added == 0) continue;
    guest->Write<uint32_t>(address, held | added);
    patches[slot] = {address, held | added, held};
    all_added |= added;
  }
  return all_added;
}

// A word that the game has changed meanwhile stays as the game set it.
void Restore(Patches& patches) {
  const auto guest = qor::GuestView::Current();
  for (const Patch& patch : patches) {
    if (guest && patch.address != 0 && guest->Read<uint32_t>(patch.address) == patch.written) {
      guest->Write<uint32_t>(patch.address, patch.original);
    }
  }
  patches = {};
}

}  // namespace
}  // namespace halvorn

using namespace halvorn;

void HalvornButtonRecordHook(PPCRegister& source, PPCRegister& buttons) {
  if (!PacedHz()) return;
  const std::lock_guard lock(input_mutex);
  // A source keeps the first free ring it took; when others hold all four, its word is dropped.
  for (InputRing& ring : rings) {
    if (ring.source != 0 && ring.source != source.u32) continue;
    ring.source = source.u32;
    ring.entries[++ring.count % kKeptWords] = {buttons.u32, Now()};
    return;
  }
}

void HalvornButtonCatchUpHook(PPCRegister& script) {
  CatchUp(script.u32, button_patches);
}

void HalvornButtonRestoreHook() {
  Restore(button_patches);
}

void HalvornStarPowerPollHook(PPCRegister& script) {
  static AtMost logged(20);
  // CatchUp stands first so that it runs on every poll, and Take is reached only for an added Back
  // press.
  if ((CatchUp(script.u32, star_power_patches) & kBackButton) && logged.Take()) {
    QOR_LOG_INFO(
        "[frame rate] star power: a Back press from a frame check_for_star_power skipped was given "
        "to it");
  }
}

void HalvornStarPowerPollRestoreHook() {
  Restore(star_power_patches);
}
