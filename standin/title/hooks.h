// What the title calls of the game program by name, as generated code does: the hooks, at the
// points in its guest functions where the game program attaches them, and the overrides that its
// guest function table names in place of the game's own functions.
//
// A hook takes references to the register cells that its binding names, in that order. One that
// answers bool makes the game skip what its binding names when it answers true.
#pragma once

#include "qor/ppc/context.h"

// Presses that a frame above 60 Hz would miss, caught up on the next poll.
void HalvornButtonCatchUpHook(PPCRegister& script);
void HalvornButtonRecordHook(PPCRegister& source, PPCRegister& buttons);
void HalvornButtonRestoreHook();
void HalvornStarPowerPollHook(PPCRegister& script);
void HalvornStarPowerPollRestoreHook();

// The crowd's claps.
void HalvornScriptWaitSecondsHook(PPCRegister& wait_ms, PPCRegister& script);

// The debug menu and the scripts that it names.
bool HalvornButtonCheatsHook(PPCRegister& component);
void HalvornDebugScriptPopHook();
void HalvornDebugScriptPushHook(PPCRegister& script);

// The drum kit's lanes.
void HalvornDrumKitLanesHook(PPCRegister& type, PPCRegister& device);

// Fence stamps that the renderer does not watch.
bool HalvornIndicesFenceHook(PPCRegister& fence, PPCRegister& header);
bool HalvornStreamSourceFenceHook(PPCRegister& fence, PPCRegister& header);
bool HalvornTextureFenceHook(PPCRegister& fence, PPCRegister& header);

// Frame pacing above 60 Hz: counts, times and steps that the game keeps in frames.
void HalvornConsoleFrameValue2Hook(PPCRegister& key, PPCRegister& value, PPCRegister& previous);
void HalvornConsoleFrameValueHook(PPCRegister& key, PPCRegister& value, PPCRegister& previous);
void HalvornFiveFrameCountHook(PPCRegister& counter);
void HalvornFrameCountScale2Hook(PPCRegister& count);
void HalvornFrameCountScale3Hook(PPCRegister& count);
void HalvornFrameCountScaleHook(PPCRegister& count);
void HalvornFrameDecayHook(PPCRegister& factor);
void HalvornFrameDeltaClampHook(PPCRegister& delta);
void HalvornFrameStepCarryHook(PPCRegister& step);
void HalvornFrameTimeScale2Hook(PPCRegister& step);
void HalvornFrameTimeScaleHook(PPCRegister& step);
void HalvornFrameWaitBeginHook(PPCRegister& script, PPCRegister& frames);
void HalvornFrameWaitCountHook(PPCRegister& script, PPCRegister& frames_left);
void HalvornWrapSixtyHook(PPCRegister& value);

// Gameplay leniency and the endless front end.
void HalvornFrontEndClear2Hook(PPCRegister& player);
void HalvornFrontEndClear3Hook(PPCRegister& player);
void HalvornFrontEndClearHook(PPCRegister& player);
void HalvornFrontEndHook(PPCRegister& stack, PPCRegister& player);
void HalvornSustainHeldHook(PPCRegister& held, PPCRegister& excluded, PPCRegister& player);

// The HUD's multiplier.
void HalvornHudLayoutHook(PPCRegister& element);

// Whammy and miss sounds.
void HalvornMissVolumeHook(PPCRegister& tracks, PPCRegister& player, PPCRegister& audible);
void HalvornMissVolumeSingleHook(PPCRegister& tracks, PPCRegister& target, PPCRegister& seconds);
void HalvornWhammySoundHook(PPCRegister& bend);

// The intro's videos and waits.
void HalvornPlayMovieHook(PPCRegister& stack, PPCRegister& play);

// The keyboard's tap gate.
void HalvornTapGateStampHook();

// The highway's shape.
bool HalvornHighwayPrepassHook(PPCRegister& result, PPCRegister& script);

// Note effects.
bool HalvornHitBurstHook(PPCRegister& effect_name);
bool HalvornOpenNoteWaveHook(PPCRegister& parameters);
void HalvornSustainSparksHook(PPCRegister& stack);

// Online play: the host's wait and the menu's texts.
void HalvornMatchmakerHook(PPCRegister& match);
void HalvornTextKeyHook(PPCRegister& key);

// Players and their controllers.
void HalvornControllerPortHook(PPCRegister& slot);

// The quit prompt.
void HalvornQuitPromptHook();

// Screen effects.
bool HalvornColorCorrectionOffHook();
bool HalvornSceneCopyHook(PPCRegister& settings);
void HalvornScreenFxMaskHook(PPCRegister& mask);

// Thread waits and job wake-ups.
bool HalvornJobWakeOneHook();
void HalvornJobWaitHook();
void HalvornSpinWaitHook(PPCRegister& jobs, PPCRegister& offset);
void HalvornVblankSleep2Hook(PPCRegister& count, PPCRegister& target);
void HalvornVblankSleepHook(PPCRegister& count, PPCRegister& target);
void HalvornVblankWake2Hook();
void HalvornVblankWakeHook();
void HalvornWaitSlice2Hook(PPCRegister& first, PPCRegister& second);
void HalvornWaitSlice3Hook();
void HalvornWaitSliceHook(PPCRegister& must_retry);

// The guest timebase.
void HalvornTimerFrequencyHook(PPCRegister& suspect);

// Ultrawide output: the 2D layer narrowed, and 3D views widened.
void HalvornFrustumHook(PPCRegister& left, PPCRegister& right, PPCRegister& bottom,
                        PPCRegister& top);
void HalvornOverlayQuadHook(PPCRegister& vertices, PPCRegister& stride);
void HalvornPointListHook(PPCRegister& stack);
void HalvornRectSpanHook(PPCRegister& rectangle);
void HalvornScreenXHook(PPCRegister& x);
void HalvornSongHudHook(PPCRegister& device);
void HalvornSpriteHook(PPCRegister& vertices, PPCRegister& stride);
void HalvornVertexArrayHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornVertexList2Hook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornVertexListHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride);
void HalvornVocalWaveHook(PPCRegister& points);
// X(name of the call, guest address of the game's function): the game's D3D functions, each
// overridden by Halvorn<name>Override, which calls the game's own body, sub_<address>.
#define SAMPLE_OVERRIDDEN_D3D_FUNCTIONS(X) \
  X(DrawIndexedVertices, 821C1E30)         \
  X(DrawVertices, 821C1A40)                \
  X(DrawVerticesUP, 821C1440)              \
  X(BeginVertices, 821C0F98)               \
  X(BeginIndexedVertices, 821C1488)        \
  X(SetRenderTarget, 821C5308)             \
  X(SetDepthStencilSurface, 821C5658)      \
  X(Clear, 821DBE18)                       \
  X(ClearF, 821DBCF0)                      \
  X(Resolve, 821DC640)                     \
  X(BeginTiling, 821D03E0)                 \
  X(EndTiling, 821D0750)                   \
  X(SetPredication, 821D0270)              \
  X(SetViewport, 821C51D8)                 \
  X(SetScissorRect, 821C4838)              \
  X(SetVertexShader, 821C0998)             \
  X(SetPixelShader, 821C07D8)              \
  X(SetVertexDeclaration, 821C0B68)        \
  X(SetStreamSource, 821C49A8)             \
  X(SetIndices, 821C4B50)                  \
  X(SetTexture, 821BFA10)                  \
  X(SetVertexShaderConstantF, 821C0550)    \
  X(SetPixelShaderConstantF, 821C0628)     \
  X(VertexBufferLock, 821C7410)            \
  X(VertexBufferUnlock, 821C64C0)          \
  X(IndexBufferLock, 821C7460)             \
  X(IndexBufferUnlock, 821C64D0)           \
  X(TextureUnlock, 821BDA28)               \
  X(FlushCpuRange, 821D00A8)               \
  X(KickSegment, 821C91C0)                 \
  X(NewSegment, 821C8E08)                  \
  X(SetShaderGPRAllocation, 821C0CF0)      \
  X(QueryIssue, 821CC368)                  \
  X(QueryGetData, 821CD008)                \
  X(Swap, 821D0F40)                        \
  X(Present, 821D1418)

extern "C" {
#define SAMPLE_DECLARE_OVERRIDE(name, address) PPCFunc Halvorn##name##Override;
SAMPLE_OVERRIDDEN_D3D_FUNCTIONS(SAMPLE_DECLARE_OVERRIDE)
#undef SAMPLE_DECLARE_OVERRIDE

// The audio mix, moved to the audio worker: in place of the audio callback and of the mix step.
PPCFunc FmodMixOnAudioWorker;
PPCFunc FmodMixStepOverride;
}
