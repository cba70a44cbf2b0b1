/*
 * Keeps a mixer thread in step with the audio system: one guest function submits a frame of
 * silence and sets an event, and MixerLoop calls a mix step when that event wakes it. The blocks
 * are counted in guest memory by the kind of thread that mixed them.
 */
#include "standin/title/sound.h"

#include <array>
#include <atomic>

#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/title/guest_frame.h"
#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/log.h"

namespace sample {
namespace {

using qor::system::kernel_state;

constexpr uint32_t kReturnToMixerLoop = 0x82280440;

// The mixer object counts the blocks that each thread has mixed.
constexpr uint32_t kMixer = 0x82A8D600;
constexpr uint32_t kBlocksOnOwnThread = 0, kBlocksOnWorker = 4;

// Resets itself after releasing one wait. Several sets before the next wait count as one.
qor::system::XEvent block_taken(/*manual_reset=*/false);
std::atomic<bool> quit = false;
// Each thread has its own copy, so a thread that never ran the function that sets it counts as the
// mixer's own.
thread_local bool on_audio_worker = false;

}  // namespace

void MixerLoop(PPCContext& context, uint8_t* base) {
  while (block_taken.Wait(0, 0, 0, nullptr) && !quit) {
    GuestFrame(context, base).Call(kMixStep, kReturnToMixerLoop, kMixer);
  }
}

extern "C" void sub_82228A38(PPCContext& /*context*/, uint8_t* /*base*/) {
  static constexpr std::array<float, qor::audio::Frame::extent> kSilence = {};
  on_audio_worker = true;
  kernel_state()->runtime()->audio_system()->SubmitFrame(kSilence);
  block_taken.Set();
}

// r3: the mixer.
extern "C" void sub_82280600(PPCContext& context, uint8_t* base) {
  static std::atomic<int> mixing = 0;
  // A step that enters before another has left sees 2. It logs this and still goes on.
  if (++mixing > 1) Log(LogLevel::kError, "[sample] two mix steps overlap");
  const GuestView guest(base);
  const uint32_t count = context.r3.u32 + (on_audio_worker ? kBlocksOnWorker : kBlocksOnOwnThread);
  guest.Write<uint32_t>(count, guest.Read<uint32_t>(count) + 1);
  --mixing;
  context.r3.u64 = 0;
}

Sound::Sound() {
  auto* audio = kernel_state()->runtime()->audio_system();
  if (audio) mixer_thread_ = kernel_state()->CreateThread("Mixer", kMixerLoop);
  if (!mixer_thread_) return;
  // The flag outlives a Sound, and an earlier one leaves it true, so it is cleared before the
  // thread starts to run.
  quit = false;
  mixer_thread_->Resume(nullptr);
  audio->RegisterClient(kAudioCallback, 0);
}

Sound::~Sound() {
  if (!mixer_thread_) return;
  kernel_state()->runtime()->audio_system()->UnregisterClient();
  // Set before the event: in the other order the loop could wake, see false and wait again, and
  // Join would not return.
  quit = true;
  block_taken.Set();
  mixer_thread_->Join();
  const GuestView guest = GuestView(kernel_state()->memory()->virtual_membase());
  Log(LogLevel::kDebug, "[sample] blocks mixed: {} on the audio worker, {} on the mixer's thread",
      guest.Read<uint32_t>(kMixer + kBlocksOnWorker),
      guest.Read<uint32_t>(kMixer + kBlocksOnOwnThread));
}

}  // namespace sample
