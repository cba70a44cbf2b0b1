// What the game makes of a player's frets, drum kit and buttons.

#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/text.h"

namespace sample::rehearsal {
namespace {

constexpr uint32_t kPlayerRememberedFrets = 0xC0E8, kPlayerSustainFrets = 0xC1F4;
constexpr uint32_t kPlayerSize = 0xC300;
constexpr uint32_t kFrameHeldFrets = 88, kFrameBlocksFrontEnd = 124;
constexpr uint32_t kGreenFret = 0x1, kRedFret = 0x10;

constexpr uint32_t kDeviceType = 8, kDeviceSize = 248;
constexpr uint32_t kFiveLaneKit = 10, kFourLaneKit = 11;

constexpr uint32_t kSourceButtons = 52, kSourceSize = 56;
constexpr uint32_t kBackButton = 0x100;

// r3: an input source. r4: the script that asks. Returns whether Back is held.
void PollBack(PPCContext& context, uint8_t* base, void (*entry)(PPCRegister& script),
              void (*exit)()) {
  // The word is read after entry has run, so a value that entry puts there is the one tested. The
  // answer is worked out before exit, so a change that exit makes to the word comes too late to
  // count.
  entry(context.r4);
  const auto buttons = GuestView(base).Read<uint32_t>(context.r3.u32 + kSourceButtons);
  context.r3.u64 = (buttons & kBackButton) != 0;
  exit();
}

}  // namespace

// r3: the player. r4: the frets held. Returns whether the sustain goes on.
void HoldSustain(PPCContext& context, uint8_t* base) {
  // The player moves to r31 first, because r3 is about to carry the excluded frets.
  context.r31 = context.r3;
  context.r11 = context.r4;
  context.r3.u64 = 0;  // No fret is excluded.
  HalvornSustainHeldHook(context.r11, context.r3, context.r31);
  const auto needed = GuestView(base).Read<uint32_t>(context.r31.u32 + kPlayerSustainFrets);
  // Every needed fret must be held, and extra ones do no harm: with 0x1 needed, 0x11 gives 1 and
  // 0x10 gives 0. If none is needed, the result is 1.
  context.r3.u64 = (context.r11.u32 & needed) == needed;
}

// r3: the kit's device record.
void CountDrumLanes(PPCContext& context, uint8_t* base) {
  context.r31 = context.r3;
  context.r10.u64 = GuestView(base).Read<uint32_t>(context.r31.u32 + kDeviceType);
  HalvornDrumKitLanesHook(context.r10, context.r31);
  // The type is tested as it stands in r10 after the hook. Whatever is not 10 counts as four
  // lanes, not just 11.
  context.r3.u64 = context.r10.u32 == kFiveLaneKit ? 5 : 4;
}

// r3: an input source. r4: this frame's buttons.
void StoreButtons(PPCContext& context, uint8_t* base) {
  context.r31 = context.r3;
  context.r9 = context.r4;
  GuestView(base).Write<uint32_t>(context.r31.u32 + kSourceButtons, context.r9.u32);
  HalvornButtonRecordHook(context.r31, context.r9);
}

void PollButtons(PPCContext& context, uint8_t* base) {
  PollBack(context, base, HalvornButtonCatchUpHook, HalvornButtonRestoreHook);
}

void PollStarPower(PPCContext& context, uint8_t* base) {
  PollBack(context, base, HalvornStarPowerPollHook, HalvornStarPowerPollRestoreHook);
}

void JudgeFrets(PPCContext& context, GuestView guest) {
  const GuestFrame frame(context, guest.base());
  const uint32_t remembered = context.r3.u32 + kPlayerRememberedFrets;
  const uint32_t held = context.r4.u32;
  const bool note_in_window = context.r5.u32 != 0;

  context.r31 = context.r3;
  guest.Write<uint32_t>(context.r1.u32 + kFrameHeldFrets, held);
  guest.Write<uint32_t>(context.r1.u32 + kFrameBlocksFrontEnd, 0);
  HalvornFrontEndHook(context.r1, context.r31);
  // Compared after the hook, so an edit it makes to the remembered frets counts, and before the
  // store below, which would make the two equal. Holding 0x10 for two steps gives false on the
  // second.
  const bool changed = guest.Read<uint32_t>(remembered) != held;
  guest.Write<uint32_t>(remembered, held);

  if (held == 0) HalvornFrontEndClear2Hook(context.r31);
  // Inside the window, changed frets (a hit) and unchanged ones go to different hooks; outside it
  // neither runs.
  if (note_in_window) (changed ? HalvornFrontEndClearHook : HalvornFrontEndClear3Hook)(context.r31);
  context.r3.u64 = note_in_window && changed;
}

std::string DrillFrontEnd(Engine& engine) {
  static const uint32_t player = NewRecord(kPlayerSize);
  // The player outlives the run, so this step with no frets resets what the last run left. The
  // next step remembers red before the window opens, so the third is a hit only if the remembered
  // frets are altered in between.
  Call(engine, kSongStep, player, 0, false);
  Call(engine, kSongStep, player, kRedFret, false);
  const bool early = Call(engine, kSongStep, player, kRedFret, true);
  const bool next = Call(engine, kSongStep, player, kRedFret, true);
  return Format("a hammer-on fretted early is hit: {}, and the next: {}", early, next);
}

std::string DrillSustain(Engine& engine) {
  static const uint32_t player = NewRecord(kPlayerSize);
  engine.guest().Write<uint32_t>(player + kPlayerSustainFrets, kGreenFret);
  Call(engine, kHoldSustain, player, kGreenFret);
  // With nothing held, 0 & 1 is not 1, so this is true only if the hook puts green back into r11.
  return Format("a sustain survives a lift: {}", Call(engine, kHoldSustain, player, 0) != 0);
}

std::string DrillDrumKit(Engine& engine) {
  const uint32_t kit = NewRecord(kDeviceSize);
  engine.guest().Write<uint32_t>(kit + kDeviceType, kFourLaneKit);
  return Format("the kit has {} lanes", Call(engine, kCountDrumLanes, kit));
}

std::string DrillSkippedPress(Engine& engine) {
  static const uint32_t source = NewRecord(kSourceSize);
  const auto sees_press = [&](uint32_t poll) {
    const uint32_t script = engine.scripts().heap().Script("poll");
    Call(engine, kStoreButtons, source, 0);
    Call(engine, poll, source, script);
    // The press starts and ends between the two polls. The stored word is 0 again by the second,
    // which sees Back only if entry brings it back.
    Call(engine, kStoreButtons, source, kBackButton);
    Call(engine, kStoreButtons, source, 0);
    return Call(engine, poll, source, script) != 0;
  };
  // Both runs use the one source, so they are separate statements: as arguments of a single call
  // they would have no fixed order.
  const bool menu = sees_press(kPollButtons);
  const bool star_power = sees_press(kPollStarPower);
  return Format("a skipped press reaches a menu: {}, star power: {}; buttons left {:X}", menu,
                star_power, engine.guest().Read<uint32_t>(source + kSourceButtons));
}

}  // namespace sample::rehearsal
