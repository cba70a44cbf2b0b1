/*
 * Decides, when the game is about to show an effect for a played note, whether that effect is held
 * back. The burst and wave hooks answer true to suppress it, while the sustain hook answers
 * nothing and zeroes a word in the guest's stack frame instead. The flags are captured in
 * function-local statics, so a flag changed after its hook has first read it does not count until
 * the next start.
 */
#include "src/hooks/note_effects.h"

#include <algorithm>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/script_data.h"
#include "src/hooks/shared_state.h"

namespace {

using namespace halvorn::script;

QOR_DEFINE_BOOL(halvorn_fx_hit_burst, true, "Halvorn",
                "The burst of flames and sparks on the strike line when you hit a note; false "
                "hides it. true = as on the console");
QOR_DEFINE_BOOL(halvorn_fx_star_power_burst, true, "Halvorn",
                "The blue burst on a hit while your Star Power is on; false hides it. true = as on "
                "the console");
QOR_DEFINE_BOOL(halvorn_fx_sustain, true, "Halvorn",
                "The sparks on the strike line while you hold a sustained note; false hides them. "
                "true = as on the console");
QOR_DEFINE_BOOL(halvorn_fx_open_note, true, "Halvorn",
                "The wave across the highway when you hit an open note or a kick; false hides it. "
                "true = as on the console");

constexpr uint32_t kStarPowerBurst = 0x07D634F2;
constexpr uint32_t kFrameSparks = 104;
constexpr uint32_t kEffectParameter = 0x83418A6A;
constexpr uint32_t kWaves[] = {0x9E07DABE, 0x67AB99E5, 0xA760489A};

// An effect, with its flag as it was when the game first came to show it.
struct Effect {
  // Whether to hide it now.
  bool Hide() {
    // First() is asked only for a hidden effect, so an effect that is shown logs nothing.
    if (!shown && logged.First()) QOR_LOG_INFO("[note effects] {} hidden", description);
    return !shown;
  }

  const bool shown;
  const std::string_view description;
  halvorn::Once logged = {};
};

bool IsWave(uint32_t parameters) {
  bool is_wave = false;
  VisitComponents(parameters, [&](uint32_t component) {
    // Returning true moves on to the next component. The first one with this name settles the
    // answer, and the false below ends the visit.
    if (ReadGuest(component + kComponentName) != kEffectParameter) return true;
    is_wave = TypeOf(component) == Type::kName &&
              std::ranges::count(kWaves, ReadGuest(component + kComponentSlot)) > 0;
    return false;
  });
  return is_wave;
}

}  // namespace

bool HalvornHitBurstHook(PPCRegister& effect_name) {
  if (effect_name.u32 == kStarPowerBurst) {
    static Effect blue_burst{QOR_FLAG(halvorn_fx_star_power_burst),
                             "Star Power's burst on a hit (halvorn_fx_star_power_burst)"};
    return blue_burst.Hide();
  }
  static Effect burst{QOR_FLAG(halvorn_fx_hit_burst), "the burst on a hit (halvorn_fx_hit_burst)"};
  return burst.Hide();
}

bool HalvornOpenNoteWaveHook(PPCRegister& parameters) {
  static Effect wave{QOR_FLAG(halvorn_fx_open_note),
                     "the open note's and the kick's wave (halvorn_fx_open_note)"};
  // With the flag on, the guest structure is not walked at all. Spawns whose effect is not among
  // kWaves pass through untouched.
  if (wave.shown || !IsWave(parameters.u32)) return false;
  // The whole 64-bit register is cleared, not just the low half that held the guest address.
  parameters.u64 = 0;
  return wave.Hide();
}

void HalvornSustainSparksHook(PPCRegister& stack) {
  static Effect sparks{QOR_FLAG(halvorn_fx_sustain), "a sustain's sparks (halvorn_fx_sustain)"};
  const auto guest = qor::GuestView::Current();
  // The guest is tested first, so the log line appears only when the write follows.
  if (guest && sparks.Hide()) guest->Write<uint32_t>(stack.u32 + kFrameSparks, 0);
}
