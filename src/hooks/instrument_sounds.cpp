/*
 * Changes two sounds of the player's instrument by rewriting registers as the game computes them:
 * the whammy bar's pitch bend, and the muting of the track on a miss. The miss takes two hooks on
 * the same thread. HalvornMissVolumeHook decides whether the track stays audible and stores a
 * factor in `miss_factor`; HalvornMissVolumeSingleHook then applies it to the volume target and
 * clears it. ConfigureSounds has to turn script tracking on beforehand, since the first hook
 * recognises a miss by the running script.
 */
#include "src/hooks/instrument_sounds.h"

#include <algorithm>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/script_globals.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_BOOL(halvorn_whammy_sound, true, "Halvorn",
                "The whammy bar bends a held sustain's pitch; false keeps the pitch (the bar still "
                "wobbles the note and fills Star Power). true = as on the console");
QOR_DEFINE_BOOL(halvorn_miss_lower, true, "Halvorn",
                "Your instrument's track lowered on a miss or a strum without a note, to "
                "halvorn_miss_volume; false: never lowered. true = as on the console");
QOR_DEFINE_INT32(halvorn_miss_volume, 0, "Halvorn",
                 "How much of your instrument's track stays when you miss a note or strum without "
                 "one, in percent (0-100 by 10 in the launcher; guitar and bass): 0 = muted until "
                 "the next hit, as on the console; 100 = never muted");

// Checksums of the scripts whose muting counts as a miss; a mute from another script goes through
// untouched.
constexpr uint32_t kMissScripts[] = {0x1D649F39, 0x8D14D919};

// The game's object for the players' tracks, and its record for each of them.
constexpr uint32_t kTracksMode = 4;
// Byte offsets, into the tracks object for the first and into a player's record for the last two.
constexpr uint32_t kTracksFadeSeconds = 0x7DC;
constexpr uint32_t kPlayerRecordSize = 480;
constexpr uint32_t kRecordPart = 20;
constexpr uint32_t kRecordActive = 28;

constexpr uint32_t kPlayers = 4;
constexpr uint32_t kGuitar = 1, kBass = 2;
constexpr uint32_t kModeThatCannotLower = 4;

// From the first miss hook to the second.
thread_local double miss_factor = 1;
thread_local bool miss_is_logged = false;

// Lowering switched off is the same as keeping 100 %. Out-of-range volumes are clamped: 150 gives
// 100, -5 gives 0.
int KeptPercent() {
  return QOR_FLAG(halvorn_miss_lower) ? std::clamp(QOR_FLAG(halvorn_miss_volume), 0, 100) : 100;
}

bool CanKeep(uint32_t tracks, uint32_t player, int percent) {
  const auto guest = qor::GuestView::Current();
  // Players count from 1, so player 2's record starts 480 bytes into the object. The range check
  // comes before the subtraction, which would wrap for player 0.
  if (!guest || player < 1 || player > kPlayers) return false;
  const uint32_t record = tracks + (player - 1) * kPlayerRecordSize;
  const auto part = guest->Read<uint32_t>(record + kRecordPart);
  // At 100 % nothing has to be lowered, so the mode does not matter.
  return (part == kGuitar || part == kBass) && guest->Read<uint8_t>(record + kRecordActive) != 0 &&
         (percent == 100 || guest->Read<uint32_t>(tracks + kTracksMode) != kModeThatCannotLower);
}

}  // namespace

std::string halvorn::mods::ConfigureSounds() {
  std::string summary = QOR_FLAG(halvorn_whammy_sound) ? "" : " whammy sound off";
  // At 0 % the game's own muting stands and the miss hook returns before asking for the current
  // script, so no tracking is needed.
  if (const int percent = KeptPercent(); percent > 0) {
    script::TrackScripts();
    summary += fmt::format(" instrument on a miss {} %", percent);
  }
  return summary;
}

void HalvornWhammySoundHook(PPCRegister& bend) {
  static const bool bends = QOR_FLAG(halvorn_whammy_sound);
  if (bends || bend.f64 == 1) return;
  if (static halvorn::AtMost logged(2); logged.Take()) {
    QOR_LOG_INFO("[mods] the whammy's bend {:.3f} held at 1 (halvorn_whammy_sound off)", bend.f64);
  }
  bend.f64 = 1;
}

void HalvornMissVolumeHook(PPCRegister& tracks, PPCRegister& player, PPCRegister& audible) {
  static const int percent = KeptPercent();
  static halvorn::AtMost logged(4);
  // Reset on every call, so that a factor left by an earlier miss cannot lower an unrelated change
  // of volume.
  miss_factor = 1;
  if (percent == 0 || static_cast<uint8_t>(audible.u32) != 0) return;
  const uint32_t script = halvorn::script::CurrentScript();
  if (!std::ranges::count(kMissScripts, script) || !CanKeep(tracks.u32, player.u32, percent))
    return;

  audible.u64 = 1;
  miss_factor = percent / 100.0;
  miss_is_logged = logged.Take();
  if (miss_is_logged) {
    QOR_LOG_INFO("[mods] a miss (script {:08X}, player {}): the instrument kept at {} %", script,
                 player.u32, percent);
  }
}

void HalvornMissVolumeSingleHook(PPCRegister& tracks, PPCRegister& target, PPCRegister& seconds) {
  // Also the way out at 100 %: the track was kept audible and its target stays whole.
  if (miss_factor >= 1) return;
  if (const auto guest = qor::GuestView::Current()) {
    seconds.f64 = guest->Read<float>(tracks.u32 + kTracksFadeSeconds);
  }
  if (miss_is_logged) {
    QOR_LOG_INFO("[mods] a miss's target {:.3f} -> {:.3f} in {:.3f} s", target.f64,
                 target.f64 * miss_factor, seconds.f64);
  }
  // At 30 % a target of 1.0 becomes 0.3. Clearing the factor limits it to one target per miss.
  target.f64 *= miss_factor;
  miss_factor = 1;
}
