// The sounds and effects that go with playing.

#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/rehearsal/rehearsal.h"
#include "standin/title/text.h"

namespace sample::rehearsal {
namespace {

constexpr uint32_t kMissScript = 0x1D649F39;
constexpr uint32_t kClapsScript = 0x5E4AD8C0;
constexpr uint32_t kCutOutScript = 0x5E459291;
constexpr uint32_t kAudioCalibration = 0x9D1315C9, kVideoCalibration = 0xEFEE50D3;

// The object for the players' tracks, with the first player's part of it.
constexpr uint32_t kTracksPart = 20, kTracksActive = 28, kTracksSize = 0x7E0;
constexpr uint32_t kGuitar = 1;
constexpr double kTrackVolume = 0.8;

constexpr uint32_t kSettingsMask = 12, kSettingsColorObject = 36, kSettingsSize = 48;
constexpr uint32_t kAllPasses = 0x3F, kColorPass = 0x08;

constexpr uint32_t kOrdinaryBurst = 0xB8F8A001, kStarPowerBurst = 0x07D634F2;
constexpr uint32_t kEffectParameter = 0x83418A6A, kOpenNoteWave = 0x9E07DABE;
constexpr uint32_t kFrameSparks = 104;

}  // namespace

// f1: the whammy bar's bend. Returns the pitch in f1.
void BendPitch(PPCContext& context, uint8_t* /*base*/) {
  HalvornWhammySoundHook(context.f1);
}

// r3: the tracks. r4: the player. r5: 0 to mute. Returns the volume in f1.
void SetTrackVolume(PPCContext& context, uint8_t* /*base*/) {
  HalvornMissVolumeHook(context.r3, context.r4, context.r5);
  if (context.r5.u32 == 0) {
    context.f1.f64 = 0;
    return;
  }
  context.r31 = context.r3;
  context.f1.f64 = kTrackVolume;
  HalvornMissVolumeSingleHook(context.r31, context.f1, context.f0);
}

// r3: the burst's name. This and the next two return whether the effect is spawned.
void SpawnBurst(PPCContext& context, uint8_t* /*base*/) {
  context.r30 = context.r3;
  context.r3.u64 = !HalvornHitBurstHook(context.r30);
}

// r3: the settings. Returns the passes that ran; in r4 whether the scene was copied, and in r5
// whether that copy was then bound.
void RunScreenEffects(PPCContext& context, uint8_t* base) {
  context.r31 = context.r3;
  context.r30.u64 = GuestView(base).Read<uint32_t>(context.r31.u32 + kSettingsMask);
  HalvornScreenFxMaskHook(context.r30);
  const bool copied = HalvornSceneCopyHook(context.r31) || (context.r30.u32 & kColorPass);
  context.r3 = context.r30;
  context.r4.u64 = copied;
  context.r5.u64 = copied && !HalvornColorCorrectionOffHook();
}

void SpawnSparks(PPCContext& context, uint8_t* base) {
  const GuestFrame frame(context, base);
  frame.guest().Write<uint32_t>(context.r1.u32 + kFrameSparks, 1);
  HalvornSustainSparksHook(context.r1);
  context.r3.u64 = frame.guest().Read<uint32_t>(context.r1.u32 + kFrameSparks);
}

// r3: the effect's parameters.
void SpawnEffect(PPCContext& context, uint8_t* /*base*/) {
  if (!HalvornOpenNoteWaveHook(context.r3)) context.r3.u64 = 1;
}

// r4: the script that asks. Returns in r5 whether the cut-out is drawn.
void DrawCutOut(PPCContext& context, uint8_t* /*base*/) {
  context.r5.u64 = !HalvornHighwayPrepassHook(context.r3, context.r4);
}

std::string DrillSounds(Engine& engine) {
  constexpr double kBend = 0.9;
  constexpr uint32_t kClapsMs = 500, kPlayer = 1;
  Call(engine, kBendPitch, kBend);
  const double pitch = engine.context().f1.f64;

  const uint32_t tracks = NewRecord(kTracksSize);
  engine.guest().Write<uint32_t>(tracks + kTracksPart, kGuitar);
  engine.guest().Write<uint8_t>(tracks + kTracksActive, 1);
  Scripts& scripts = engine.scripts();
  scripts.Refer(kMissScript, "player_status");
  Call(engine, kSetTrackVolume, tracks, kPlayer, /*audible=*/false);
  const double volume = engine.context().f1.f64;

  scripts.heap().Define(kAudioCalibration, Float(40));
  scripts.heap().Define(kVideoCalibration, Integer(10));
  return Format("pitch {:.1f}, volume after a miss {:.1f}, claps after {} ms", pitch, volume,
                scripts.Wait(kClapsScript, kClapsMs));
}

std::string DrillScreenEffects(Engine& engine) {
  const PPCContext& context = engine.context();
  const uint32_t settings = NewRecord(kSettingsSize);
  engine.guest().Write<uint32_t>(settings + kSettingsMask, kAllPasses);
  engine.guest().Write<uint32_t>(settings + kSettingsColorObject, 1);
  const uint32_t passes = Call(engine, kRunScreenEffects, settings);
  const uint32_t copies = context.r4.u32, bound = context.r5.u32;
  Call(engine, kDrawCutOut, 0, engine.scripts().heap().Script(kCutOutScript));
  return Format("passes {:02X}, scene copies {}, bound {}, cut-outs {}", passes, copies, bound,
                context.r5.u32);
}

std::string DrillNoteEffects(Engine& engine) {
  const uint32_t wave =
      engine.scripts().heap().Structure({{kEffectParameter, Name(kOpenNoteWave)}}).word;
  std::string spawned = "spawned:";
  if (Call(engine, kSpawnBurst, kOrdinaryBurst)) spawned += " burst";
  if (Call(engine, kSpawnBurst, kStarPowerBurst)) spawned += " blue";
  if (Call(engine, kSpawnSparks)) spawned += " sparks";
  if (Call(engine, kSpawnEffect, wave)) spawned += " wave";
  return spawned + ".";
}

}  // namespace sample::rehearsal
