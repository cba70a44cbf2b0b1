// The routines of the game that draw nothing here: judging frets, sound, effects, counting frames,
// online play. Each stands at the game's address, calls its hooks and obeys them. A drill plays a
// short fixed passage through some of them and says what came of it.
#pragma once

#include <span>
#include <string>

#include "standin/title/engine.h"
#include "standin/title/guest_frame.h"

namespace sample::rehearsal {

// Returns r3.
template <typename... Args>
uint32_t Call(Engine& engine, uint32_t function, Args... arguments) {
  constexpr uint32_t kReturnToDrill = 0x820E0200;
  return GuestFrame(engine.context(), engine.guest().base())
      .Call(function, kReturnToDrill, arguments...);
}

// Zeroed guest memory that is never freed.
uint32_t NewRecord(uint32_t size);

std::string DrillFrontEnd(Engine& engine);
std::string DrillSustain(Engine& engine);
std::string DrillDrumKit(Engine& engine);
std::string DrillSkippedPress(Engine& engine);
// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kHoldSustain = 0x82148DA8;
inline constexpr uint32_t kCountDrumLanes = 0x8239D890;
inline constexpr uint32_t kStoreButtons = 0x8239BB88;
inline constexpr uint32_t kPollButtons = 0x823B6D50;
inline constexpr uint32_t kPollStarPower = 0x8219BD68;
PPCFunc HoldSustain, CountDrumLanes, StoreButtons, PollButtons, PollStarPower;
inline constexpr qor::GuestFunctionEntry kInstrumentRows[] = {{kHoldSustain, HoldSustain},
                                                              {kCountDrumLanes, CountDrumLanes},
                                                              {kStoreButtons, StoreButtons},
                                                              {kPollButtons, PollButtons},
                                                              {kPollStarPower, PollStarPower}};
// The rest of the song's step, inside its guest function: so it has no row of the table, nor a
// guest function's parameters. r3: the player. r4: the frets held. r5: whether a hammer-on is in
// the hit window. Returns whether it is hit.
void JudgeFrets(PPCContext& context, GuestView guest);

std::string DrillSounds(Engine& engine);
std::string DrillScreenEffects(Engine& engine);
std::string DrillNoteEffects(Engine& engine);
// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kBendPitch = 0x82148620;
inline constexpr uint32_t kSetTrackVolume = 0x820E2CC8;
inline constexpr uint32_t kSpawnBurst = 0x8219A640;
inline constexpr uint32_t kRunScreenEffects = 0x8251EC80;
inline constexpr uint32_t kSpawnSparks = 0x8219AAD0;
inline constexpr uint32_t kSpawnEffect = 0x821B1AD8;
inline constexpr uint32_t kDrawCutOut = 0x823F8BD0;
PPCFunc BendPitch, SetTrackVolume, SpawnBurst, RunScreenEffects, SpawnSparks, SpawnEffect,
    DrawCutOut;
inline constexpr qor::GuestFunctionEntry kEffectRows[] = {
    {kBendPitch, BendPitch},     {kSetTrackVolume, SetTrackVolume},
    {kSpawnBurst, SpawnBurst},   {kRunScreenEffects, RunScreenEffects},
    {kSpawnSparks, SpawnSparks}, {kSpawnEffect, SpawnEffect},
    {kDrawCutOut, DrawCutOut}};

std::string DrillFrameCounts(Engine& engine);
std::string DrillFrameSteps(Engine& engine);
std::string DrillDifferences(Engine& engine);
std::string DrillPolling(Engine& engine);
// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kAnimationLength = 0x824B1B00;
inline constexpr uint32_t kTimeOutLength = 0x822D0DE0;
inline constexpr uint32_t kIsFifthFrame = 0x82146590;
inline constexpr uint32_t kSpinnerStep = 0x824C2CB0;
inline constexpr uint32_t kPulseStep = 0x824C3028;
inline constexpr uint32_t kClockStep = 0x823F82F0;
inline constexpr uint32_t kLimitDelta = 0x823B7798;
inline constexpr uint32_t kFrameOffset = 0x82122138;
inline constexpr uint32_t kDecayFactor = 0x8211CFD0;
inline constexpr uint32_t kWhammyMotion = 0x82143530;
inline constexpr uint32_t kTiltMotion = 0x821463B0;
inline constexpr uint32_t kWaitForProgress = 0x822E0C10;
inline constexpr uint32_t kGiveWay = 0x821C5A48;
PPCFunc AnimationLength, TimeOutLength, IsFifthFrame, SpinnerStep, PulseStep, ClockStep, LimitDelta,
    FrameOffset, DecayFactor, WhammyMotion, TiltMotion, WaitForProgress, GiveWay;
inline constexpr qor::GuestFunctionEntry kCounterRows[] = {{kAnimationLength, AnimationLength},
                                                           {kTimeOutLength, TimeOutLength},
                                                           {kIsFifthFrame, IsFifthFrame},
                                                           {kSpinnerStep, SpinnerStep},
                                                           {kPulseStep, PulseStep},
                                                           {kClockStep, ClockStep},
                                                           {kLimitDelta, LimitDelta},
                                                           {kFrameOffset, FrameOffset},
                                                           {kDecayFactor, DecayFactor},
                                                           {kWhammyMotion, WhammyMotion},
                                                           {kTiltMotion, TiltMotion},
                                                           {kWaitForProgress, WaitForProgress},
                                                           {kGiveWay, GiveWay}};

std::string DrillOnline(Engine& engine);
// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kHostMatch = 0x823F7800;
inline constexpr uint32_t kLookUpText = 0x823AA990;
PPCFunc HostMatch, LookUpText;
inline constexpr qor::GuestFunctionEntry kOnlineRows[] = {{kHostMatch, HostMatch},
                                                          {kLookUpText, LookUpText}};

}  // namespace sample::rehearsal
