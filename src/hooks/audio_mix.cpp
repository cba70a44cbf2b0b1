/*
 * Moves the game's mix step to the thread of the audio callback, which runs it right after the
 * callback. The game's own thread supplies the mixer with its first mix step, and from then on its
 * calls answer 0 without mixing, as long as the flag is on.
 */
#include "src/hooks/audio_mix.h"

#include <atomic>
#include <mutex>

#include "qorlith-sdk/src/base/flags.h"

extern "C" PPCFunc sub_82228A38;  // The audio callback.
extern "C" PPCFunc sub_82280600;  // The mix step.

namespace {

QOR_DEFINE_BOOL(halvorn_fmod_on_audio_thread, true, "Halvorn",
                "FMOD mixes each block of sound on the SDK's audio worker as soon as the sound "
                "device has read the one before, so FMOD's own thread coming late loses nothing; "
                "false: FMOD's thread mixes, as on the console, and a late one leaves the music "
                "behind the notes until a pause");

std::atomic<uint32_t> mixer = 0;  // Known from the game's first mix step on.
std::atomic<bool> worker_mixes = false;
std::mutex mix_mutex;

void Mix(PPCContext& context, uint8_t* base) {
  // While worker_mixes changes, both threads can arrive here; the lock makes them mix in turn.
  const std::lock_guard lock(mix_mutex);
  sub_82280600(context, base);
}

}  // namespace

void FmodMixOnAudioWorker(PPCContext& context, uint8_t* base) {
  sub_82228A38(context, base);
  const bool mix_here = mixer != 0 && QOR_FLAG(halvorn_fmod_on_audio_thread);
  if (mix_here) {
    // The mix step takes the mixer in r3, so the callback's own result is kept and put back.
    const PPCRegister result = context.r3;
    context.r3.u64 = mixer;
    Mix(context, base);
    context.r3 = result;
  }
  // Set only after the mix, so the game's thread goes on mixing until this one has done so once.
  worker_mixes = mix_here;
}

void FmodMixStepOverride(PPCContext& context, uint8_t* base) {
  mixer = context.r3.u32;
  if (worker_mixes) {
    context.r3.u64 = 0;
  } else {
    Mix(context, base);
  }
}
