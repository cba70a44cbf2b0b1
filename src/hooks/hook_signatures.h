// Every hook that generated code calls by name, with the result and the parameters of the
// program's own declaration (src/hooks/*.h): X(result, name, parameters). The build holds the
// game code's declarations to these (cmake/game_code_fits.cmake), and the program's own
// (bindings.cpp).
#pragma once

#include <type_traits>

// Lists the hooks once, for a macro that is passed in as X and expanded for each entry. The
// parameters carry their own parentheses, which keeps their commas inside one argument and lets
// them be set directly behind a name or a pointer. With HALVORN_HOOK_FITS as X, the entry for
// HalvornHitBurstHook declares a bool function that takes a PPCRegister&, and then asserts that
// its address has the type bool(*)(PPCRegister&). PPCRegister must be declared before the list is
// expanded, as this header does not include it. A hook whose parameters change needs its entry
// changed with it.
#define HALVORN_HOOK_SIGNATURES(X)                                                      \
  X(void, HalvornButtonCatchUpHook, (PPCRegister&))                                     \
  X(bool, HalvornButtonCheatsHook, (PPCRegister&))                                      \
  X(void, HalvornButtonRecordHook, (PPCRegister&, PPCRegister&))                        \
  X(void, HalvornButtonRestoreHook, ())                                                 \
  X(bool, HalvornColorCorrectionOffHook, ())                                            \
  X(void, HalvornConsoleFrameValue2Hook, (PPCRegister&, PPCRegister&, PPCRegister&))    \
  X(void, HalvornConsoleFrameValueHook, (PPCRegister&, PPCRegister&, PPCRegister&))     \
  X(void, HalvornControllerPortHook, (PPCRegister&))                                    \
  X(void, HalvornDebugScriptPopHook, ())                                                \
  X(void, HalvornDebugScriptPushHook, (PPCRegister&))                                   \
  X(void, HalvornDrumKitLanesHook, (PPCRegister&, PPCRegister&))                        \
  X(void, HalvornFiveFrameCountHook, (PPCRegister&))                                    \
  X(void, HalvornFrameCountScale2Hook, (PPCRegister&))                                  \
  X(void, HalvornFrameCountScale3Hook, (PPCRegister&))                                  \
  X(void, HalvornFrameCountScaleHook, (PPCRegister&))                                   \
  X(void, HalvornFrameDecayHook, (PPCRegister&))                                        \
  X(void, HalvornFrameDeltaClampHook, (PPCRegister&))                                   \
  X(void, HalvornFrameStepCarryHook, (PPCRegister&))                                    \
  X(void, HalvornFrameTimeScale2Hook, (PPCRegister&))                                   \
  X(void, HalvornFrameTimeScaleHook, (PPCRegister&))                                    \
  X(void, HalvornFrameWaitBeginHook, (PPCRegister&, PPCRegister&))                      \
  X(void, HalvornFrameWaitCountHook, (PPCRegister&, PPCRegister&))                      \
  X(void, HalvornFrontEndClear2Hook, (PPCRegister&))                                    \
  X(void, HalvornFrontEndClear3Hook, (PPCRegister&))                                    \
  X(void, HalvornFrontEndClearHook, (PPCRegister&))                                     \
  X(void, HalvornFrontEndHook, (PPCRegister&, PPCRegister&))                            \
  X(void, HalvornFrustumHook, (PPCRegister&, PPCRegister&, PPCRegister&, PPCRegister&)) \
  X(bool, HalvornHighwayPrepassHook, (PPCRegister&, PPCRegister&))                      \
  X(bool, HalvornHitBurstHook, (PPCRegister&))                                          \
  X(void, HalvornHudLayoutHook, (PPCRegister&))                                         \
  X(bool, HalvornIndicesFenceHook, (PPCRegister&, PPCRegister&))                        \
  X(void, HalvornJobWaitHook, ())                                                       \
  X(bool, HalvornJobWakeOneHook, ())                                                    \
  X(void, HalvornMatchmakerHook, (PPCRegister&))                                        \
  X(void, HalvornMissVolumeHook, (PPCRegister&, PPCRegister&, PPCRegister&))            \
  X(void, HalvornMissVolumeSingleHook, (PPCRegister&, PPCRegister&, PPCRegister&))      \
  X(bool, HalvornOpenNoteWaveHook, (PPCRegister&))                                      \
  X(void, HalvornOverlayQuadHook, (PPCRegister&, PPCRegister&))                         \
  X(void, HalvornPlayMovieHook, (PPCRegister&, PPCRegister&))                           \
  X(void, HalvornPointListHook, (PPCRegister&))                                         \
  X(void, HalvornQuitPromptHook, ())                                                    \
  X(void, HalvornRectSpanHook, (PPCRegister&))                                          \
  X(bool, HalvornSceneCopyHook, (PPCRegister&))                                         \
  X(void, HalvornScreenFxMaskHook, (PPCRegister&))                                      \
  X(void, HalvornScreenXHook, (PPCRegister&))                                           \
  X(void, HalvornScriptWaitSecondsHook, (PPCRegister&, PPCRegister&))                   \
  X(void, HalvornSongHudHook, (PPCRegister&))                                           \
  X(void, HalvornSpinWaitHook, (PPCRegister&, PPCRegister&))                            \
  X(void, HalvornSpriteHook, (PPCRegister&, PPCRegister&))                              \
  X(void, HalvornStarPowerPollHook, (PPCRegister&))                                     \
  X(void, HalvornStarPowerPollRestoreHook, ())                                          \
  X(bool, HalvornStreamSourceFenceHook, (PPCRegister&, PPCRegister&))                   \
  X(void, HalvornSustainHeldHook, (PPCRegister&, PPCRegister&, PPCRegister&))           \
  X(void, HalvornSustainSparksHook, (PPCRegister&))                                     \
  X(void, HalvornTapGateStampHook, ())                                                  \
  X(void, HalvornTextKeyHook, (PPCRegister&))                                           \
  X(bool, HalvornTextureFenceHook, (PPCRegister&, PPCRegister&))                        \
  X(void, HalvornTimerFrequencyHook, (PPCRegister&))                                    \
  X(void, HalvornVblankSleep2Hook, (PPCRegister&, PPCRegister&))                        \
  X(void, HalvornVblankSleepHook, (PPCRegister&, PPCRegister&))                         \
  X(void, HalvornVblankWake2Hook, ())                                                   \
  X(void, HalvornVblankWakeHook, ())                                                    \
  X(void, HalvornVertexArrayHook, (PPCRegister&, PPCRegister&, PPCRegister&))           \
  X(void, HalvornVertexList2Hook, (PPCRegister&, PPCRegister&, PPCRegister&))           \
  X(void, HalvornVertexListHook, (PPCRegister&, PPCRegister&, PPCRegister&))            \
  X(void, HalvornVocalWaveHook, (PPCRegister&))                                         \
  X(void, HalvornWaitSlice2Hook, (PPCRegister&, PPCRegister&))                          \
  X(void, HalvornWaitSlice3Hook, ())                                                    \
  X(void, HalvornWaitSliceHook, (PPCRegister&))                                         \
  X(void, HalvornWhammySoundHook, (PPCRegister&))                                       \
  X(void, HalvornWrapSixtyHook, (PPCRegister&))

// Declares the hook as the program does, and fails to compile where a declaration seen before
// gives it another result (an ambiguating declaration), other parameters (its name then names two
// functions) or another calling convention, such as __attribute__((ms_abi)) on Linux, which a
// redeclaration would otherwise take on without a word: the call would then crash.
#define HALVORN_HOOK_FITS(result, name, parameters)                                              \
  result name parameters;                                                                        \
  static_assert(std::is_same_v<decltype(&name), result(*) parameters>,                           \
                #name " is declared otherwise than the program's " #result " " #name #parameters \
                      ", with the target's calling convention");
