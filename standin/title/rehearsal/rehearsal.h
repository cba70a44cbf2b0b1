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
std::span<const qor::GuestFunctionEntry> InstrumentFunctions();
// The rest of the song's step. r3: the player. r4: the frets held. r5: whether a hammer-on is in
// the hit window. Returns whether it is hit.
void JudgeFrets(PPCContext& context, uint8_t* base);

std::string DrillSounds(Engine& engine);
std::string DrillScreenEffects(Engine& engine);
std::string DrillNoteEffects(Engine& engine);
std::span<const qor::GuestFunctionEntry> EffectFunctions();

std::string DrillFrameCounts(Engine& engine);
std::string DrillFrameSteps(Engine& engine);
std::string DrillDifferences(Engine& engine);
std::string DrillPolling(Engine& engine);
std::span<const qor::GuestFunctionEntry> CounterFunctions();

std::string DrillOnline(Engine& engine);
std::span<const qor::GuestFunctionEntry> OnlineFunctions();

}  // namespace sample::rehearsal
