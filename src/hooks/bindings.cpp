/*
 * Holds the table that ties the hooks to points in the game's code, each row with a small function
 * that calls the hook on the register file. BIND writes a row, and Invoke, inside that function,
 * passes the registers on and turns the hook's answer into a bool. The assertions at the end hold
 * the table and the list in hook_signatures.h to the same names in both directions, so a hook has
 * to be added to both, or removed from both, in one change. HookBindings gives out the finished
 * table.
 */
#include "src/hooks/bindings.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "src/hooks/button_catch_up.h"
#include "src/hooks/crowd.h"
#include "src/hooks/debug_menu.h"
#include "src/hooks/drums.h"
#include "src/hooks/fence_stamps.h"
#include "src/hooks/frame_pacing.h"
#include "src/hooks/gameplay.h"
#include "src/hooks/hook_signatures.h"
#include "src/hooks/hud_layout.h"
#include "src/hooks/instrument_sounds.h"
#include "src/hooks/intro.h"
#include "src/hooks/keyboard.h"
#include "src/hooks/mods.h"
#include "src/hooks/note_effects.h"
#include "src/hooks/online.h"
#include "src/hooks/players.h"
#include "src/hooks/quit_prompt.h"
#include "src/hooks/screen_fx.h"
#include "src/hooks/thread_waits.h"
#include "src/hooks/timer.h"
#include "src/hooks/widescreen.h"

// The list that the game code's declarations are held to is the program's own.
HALVORN_HOOK_SIGNATURES(HALVORN_HOOK_FITS)

namespace halvorn {
namespace {

// The registers are passed by reference all the way from the PPCContext, so what a hook writes to
// them is what the game goes on with. Cells is deduced twice, from the hook's parameters and from
// the registers in the row, and the two must agree: a row with one register too many, one too few
// or one of another type does not compile. A hook without parameters leaves the pack empty.
template <typename Result, typename... Cells>
bool Invoke(Result (*hook)(Cells&...), Cells&... cells) {
  // The choice has to be made at compile time. With a plain if, the other branch would still be
  // compiled for a void hook, where there is no value to return as a bool.
  if constexpr (std::is_void_v<Result>) {
    hook(cells...);
    // False means that nothing is skipped, so a void hook can change registers or memory but not
    // the game's path.
    return false;
  } else {
    return hook(cells...);
  }
}

// `cells` are the arguments of the hook, in brackets, with `c` for the register file.
#define ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
// The brackets around `cells` keep its commas from splitting it into several macro arguments, and
// they also make the call of ARGUMENTS. With (c.r3, c.r4) that gives ", c.r3, c.r4", so the body
// reads Invoke(hook, c.r3, c.r4); with () the __VA_OPT__ drops the comma as well, and it reads
// Invoke(hook). The lambda must capture nothing, since only then does it convert to the plain
// function pointer in HookBinding. In a row with () it does not use `c`, hence the maybe_unused.
#define BIND(function, place, hook, cells)                                           \
  HookBinding {                                                                      \
#hook, function, place,                                                          \
        []([[maybe_unused]] PPCContext & c) { return Invoke(hook ARGUMENTS cells); } \
  }

// A comment says what the game does when the hook answers true. r30, r31, f30 and f31 stand for
// whichever register the function keeps that value in.
constexpr HookBinding kBindings[] = {
    BIND(0x82137F18, "entry", HalvornTapGateStampHook, ()),
    BIND(0x822E4588, "after 822E45D0", HalvornQuitPromptHook, ()),
    BIND(0x8239DFB8, "entry", HalvornControllerPortHook, (c.r3)),

    BIND(0x82421B60, "before 82421D7C", HalvornSpriteHook, (c.r6, c.r7)),
    BIND(0x82465228, "before 8246571C", HalvornOverlayQuadHook, (c.r6, c.r7)),
    BIND(0x821B79F8, "before 821B7B48", HalvornVertexListHook, (c.r5, c.r6, c.r7)),
    BIND(0x82454990, "before 82454A6C", HalvornVertexList2Hook, (c.r5, c.r6, c.r7)),
    BIND(0x82420A20, "before 82420B88", HalvornRectSpanHook, (c.r4)),
    BIND(0x821B4FB0, "before 821B5A78", HalvornVertexArrayHook, (c.r5, c.r6, c.r7)),
    BIND(0x821B69B0, "after 821B70DC", HalvornPointListHook, (c.r1)),
    BIND(0x821B5EC8, "after 821B66A0", HalvornScreenXHook, (c.f0)),
    BIND(0x821B5EC8, "after 821B674C", HalvornVocalWaveHook, (c.r30)),
    BIND(0x821B2ED8, "before 821B349C", HalvornSongHudHook, (c.r3)),
    BIND(0x82356538, "entry", HalvornFrustumHook, (c.f1, c.f2, c.f3, c.f4)),

    BIND(0x8242A018, "entry", HalvornFrameWaitBeginHook, (c.r3, c.r4)),
    BIND(0x82429FC8, "entry", HalvornFrameWaitBeginHook, (c.r3, c.r4)),
    BIND(0x8242A318, "before the decrement", HalvornFrameWaitCountHook, (c.r3, c.r11)),
    BIND(0x8239BB88, "after 8239BC74", HalvornButtonRecordHook, (c.r31, c.r9)),
    BIND(0x823B6D50, "entry", HalvornButtonCatchUpHook, (c.r4)),
    BIND(0x823B6D50, "after 823B6DCC", HalvornButtonRestoreHook, ()),
    BIND(0x8219BD68, "entry", HalvornStarPowerPollHook, (c.r4)),
    BIND(0x8219BD68, "after 8219C760", HalvornStarPowerPollRestoreHook, ()),
    BIND(0x82143530, "after 82143638, subtraction", HalvornConsoleFrameValueHook,
         (c.r31, c.f31, c.f13)),
    BIND(0x82143530, "after 82143748, subtraction", HalvornConsoleFrameValueHook,
         (c.r31, c.f31, c.f0)),
    BIND(0x82143530, "before 82143804, subtraction", HalvornConsoleFrameValue2Hook,
         (c.r31, c.f30, c.f0)),
    BIND(0x821463B0, "after 821464E8, subtraction", HalvornConsoleFrameValueHook,
         (c.r31, c.f0, c.f13)),
    BIND(0x824B1B00, "after 824B1C68", HalvornFrameCountScaleHook, (c.r30)),
    BIND(0x824B1B00, "after 824B1EF0", HalvornFrameCountScaleHook, (c.r30)),
    BIND(0x822D0DE0, "after the load of 82839118", HalvornFrameCountScale2Hook, (c.r10)),
    BIND(0x82143530, "after 82143638, count", HalvornFrameCountScale3Hook, (c.r10)),
    BIND(0x82143530, "after 82143748, count", HalvornFrameCountScale3Hook, (c.r10)),
    BIND(0x821463B0, "after 821464E8, count", HalvornFrameCountScale3Hook, (c.r9)),
    BIND(0x82146590, "after 8214668C", HalvornFiveFrameCountHook, (c.r11)),
    BIND(0x82146590, "after 8214676C", HalvornFiveFrameCountHook, (c.r11)),
    BIND(0x824C2CB0, "after 824C2D18", HalvornFrameTimeScaleHook, (c.f31)),
    BIND(0x823F82F0, "after 823F8308", HalvornFrameStepCarryHook, (c.r10)),
    BIND(0x824C3028, "after 824C31E0", HalvornFrameTimeScale2Hook, (c.f31)),
    BIND(0x824C3028, "before 824C326C", HalvornFrameTimeScale2Hook, (c.f0)),
    BIND(0x823B7798, "after 823B77D8", HalvornFrameDeltaClampHook, (c.f31)),
    BIND(0x82122138, "after 821221B8", HalvornWrapSixtyHook, (c.f1)),
    BIND(0x8211CFD0, "after 8211D00C", HalvornFrameDecayHook, (c.f1)),

    BIND(0x82425A18, "before 82425A84", HalvornJobWaitHook, ()),
    BIND(0x822BA9C0, "entry", HalvornJobWakeOneHook, ()),  // Returns.
    BIND(0x822BAD30, "after 822BADA4", HalvornSpinWaitHook, (c.r31, c.r30)),
    BIND(0x822E4588, "after 822E4600", HalvornWaitSliceHook, (c.r3)),
    BIND(0x822E0C10, "after 822E0C34", HalvornWaitSlice2Hook, (c.r11, c.r10)),
    BIND(0x821C5A48, "entry", HalvornWaitSlice3Hook, ()),
    BIND(0x8241C840, "after 8241C950", HalvornVblankSleepHook, (c.r3, c.r11)),
    BIND(0x8241C840, "after 8241CA9C", HalvornVblankSleep2Hook, (c.r3, c.r30)),
    BIND(0x822D0CC8, "after the counters", HalvornVblankWakeHook, ()),
    BIND(0x822D0C80, "after the counters", HalvornVblankWake2Hook, ()),
    BIND(0x822D0FB8, "after 822D104C", HalvornTimerFrequencyHook, (c.r6)),

    BIND(0x821C49A8, "after 821C49B0", HalvornStreamSourceFenceHook,
         (c.r11, c.r30)),  // Skips the store.
    BIND(0x821C4B50, "after 821C4B58", HalvornIndicesFenceHook,
         (c.r11, c.r30)),  // Skips the store.
    BIND(0x821BFA10, "before 821BFB5C", HalvornTextureFenceHook,
         (c.r11, c.r30)),  // Skips the store.

    BIND(0x823CD8A0, "after 823CD920", HalvornPlayMovieHook, (c.r1, c.r3)),
    BIND(0x82392F58, "after 82392FE4", HalvornScriptWaitSecondsHook, (c.r4, c.r31)),
    BIND(0x822BD1E8, "entry", HalvornButtonCheatsHook, (c.r3)),  // Returns.
    BIND(0x822CF7C8, "at 822CF998", HalvornDebugScriptPushHook, (c.r31)),
    BIND(0x822CF7C8, "at 822CF9A0", HalvornDebugScriptPopHook, ()),
    BIND(0x822CF7C8, "at 822CFCAC", HalvornDebugScriptPushHook, (c.r31)),
    BIND(0x822CF7C8, "at 822CFCB0", HalvornDebugScriptPopHook, ()),

    BIND(0x82137F18, "after 821386B0", HalvornFrontEndHook, (c.r1, c.r31)),
    BIND(0x82137F18, "before 82138DDC", HalvornFrontEndClearHook, (c.r31)),
    BIND(0x82137F18, "at 821381E8", HalvornFrontEndClear2Hook, (c.r31)),
    BIND(0x82137F18, "at 82139068", HalvornFrontEndClear3Hook, (c.r31)),
    BIND(0x82148DA8, "after 82148F48", HalvornSustainHeldHook, (c.r11, c.r3, c.r31)),
    BIND(0x8239D890, "after 8239D8AC", HalvornDrumKitLanesHook, (c.r10, c.r31)),

    BIND(0x823F8BD0, "entry", HalvornHighwayPrepassHook, (c.r3, c.r4)),  // Returns.
    BIND(0x823F54E8, "entry", HalvornHudLayoutHook, (c.r3)),
    BIND(0x82148620, "before 821488E4", HalvornWhammySoundHook, (c.f1)),
    BIND(0x820E2CC8, "entry", HalvornMissVolumeHook, (c.r3, c.r4, c.r5)),
    BIND(0x820E2CC8, "after 820E2E44", HalvornMissVolumeSingleHook, (c.r31, c.f1, c.f0)),

    BIND(0x8251EC80, "before 8251EEBC", HalvornScreenFxMaskHook, (c.r30)),
    BIND(0x8251EC80, "after 8251EFE4", HalvornSceneCopyHook, (c.r31)),      // On to 8251F04C.
    BIND(0x8251EC80, "after 8251F04C", HalvornColorCorrectionOffHook, ()),  // On to 8251F0B0.
    BIND(0x8219A640, "before 8219A8C4", HalvornHitBurstHook, (c.r30)),      // On to 8219AA7C.
    BIND(0x8219AAD0, "after 8219ABD0", HalvornSustainSparksHook, (c.r1)),
    BIND(0x821B1AD8, "entry", HalvornOpenNoteWaveHook, (c.r3)),  // Returns.

    BIND(0x823F7800, "after 823F78A0", HalvornMatchmakerHook, (c.r31)),
    BIND(0x823AA990, "after the prologue", HalvornTextKeyHook, (c.r3)),
};

#undef BIND
#undef ARGUMENTS

// And it lists the hooks that the bindings call, each of them and no other.
#define HALVORN_HOOK_NAME(result, name, parameters) #name,
// Each entry of the list shrinks to its name as a string and a comma: HalvornTapGateStampHook
// becomes "HalvornTapGateStampHook", and the result and parameters are dropped. The assertions
// below therefore compare names alone; the types are the business of HALVORN_HOOK_FITS above.
constexpr std::string_view kListedHooks[] = {HALVORN_HOOK_SIGNATURES(HALVORN_HOOK_NAME)};
#undef HALVORN_HOOK_NAME
// The search goes by name because the two arrays need not be equally long: a hook may have several
// rows, as HalvornFrameWaitBeginHook has for 0x8242A018 and 0x82429FC8. As both arrays are
// constexpr, a mismatch stops the build and nothing is checked at run time.
static_assert(std::ranges::all_of(kBindings, [](const HookBinding& binding) {
  return std::ranges::find(kListedHooks, binding.hook) != std::ranges::end(kListedHooks);
}), "a binding calls a hook that src/hooks/hook_signatures.h does not list");
// The other direction: a hook that is listed but has no row would compile and then not be called
// through the table. One row is enough to satisfy it. Neither assertion looks at the address, the
// place or the choice among registers of the same type, so those have to be right in the row
// itself.
static_assert(std::ranges::all_of(kListedHooks, [](std::string_view hook) {
  return std::ranges::find(kBindings, hook, &HookBinding::hook) != std::ranges::end(kBindings);
}), "src/hooks/hook_signatures.h lists a hook that no binding calls");

}  // namespace

// The span refers to the constant table, which has static storage, so it stays valid for the whole
// run and the caller owns nothing. The names and places in the rows are string literals and last
// as long.
std::span<const HookBinding> HookBindings() {
  return kBindings;
}

}  // namespace halvorn
