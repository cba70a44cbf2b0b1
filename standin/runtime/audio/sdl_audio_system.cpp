/*
 * Plays the guest's sound through SDL from one worker thread. RegisterClient starts the worker,
 * which opens the device and then alternates between waiting for room and running the guest
 * callback; the samples come back through SubmitFrame. The queue's length and a steady clock
 * together set the pace, so the callback keeps running even without a device. UnregisterClient
 * stops and joins the worker, which closes the device itself.
 */
#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/threads.h"
#include "qor/audio/audio_system.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "qor/ppc/function_dispatcher.h"

namespace qor::audio {
namespace {

QOR_DEFINE_INT32(audio_maxqframes, 8, "Audio", "Frames of 5.3 ms queued for the sound device");
QOR_DEFINE_INT32(audio_volume, 100, "Audio", "The volume in percent, up to 200");
QOR_DEFINE_BOOL(audio_mute_unfocused, false, "Audio",
                "Silence while the window is in the background");

// The launcher's choices of device and of singing input. This runtime plays through the system's
// default device and records nothing, so it keeps them only for the settings window.
QOR_DEFINE_BOOL(audio_wasapi_exclusive, false, "Audio",
                "Take the output device in exclusive mode (unused: SDL shares the device)");
QOR_DEFINE_STRING(audio_output_device, "", "Audio",
                  "The output device's name; empty = the system's (unused here)");
QOR_DEFINE_STRING(audio_channels, "auto", "Audio", "auto, stereo or mono (unused here)");
QOR_DEFINE_STRING(usb_microphone_1, "", "Audio",
                  "The first microphone's recording device; default = the system's (unused here)");
QOR_DEFINE_INT32(usb_microphone_1_channel, 0, "Audio",
                 "The first microphone's channel; 0 = all mixed (unused here)");
QOR_DEFINE_INT32(usb_microphone_1_gain, 0, "Audio",
                 "The first microphone's gain in dB (unused here)");
QOR_DEFINE_STRING(usb_microphone_2, "", "Audio",
                  "The second microphone's recording device (unused here)");
QOR_DEFINE_INT32(usb_microphone_2_channel, 0, "Audio",
                 "The second microphone's channel; 0 = all mixed (unused here)");
QOR_DEFINE_INT32(usb_microphone_2_gain, 0, "Audio",
                 "The second microphone's gain in dB (unused here)");

using Clock = std::chrono::steady_clock;

// The samples become nanoseconds before the division, so the fraction of a millisecond survives.
constexpr std::chrono::nanoseconds kFrameDuration =
    std::chrono::nanoseconds(std::chrono::seconds(kSamplesPerFrame)) / kSampleRate;
constexpr int kFrameBytes = Frame::extent * sizeof(float);
constexpr int kFewestQueuedFrames = 4;
constexpr int kLoudestVolume = 200;

std::atomic<bool> window_in_background = false;

float Gain() {
  // Read again for each submitted frame, so a change of focus, mute or volume needs no restart. A
  // volume of 150 gives 1.5, and 500 is held at 2.
  if (window_in_background && QOR_FLAG(audio_mute_unfocused)) return 0;
  return static_cast<float>(std::clamp(QOR_FLAG(audio_volume), 0, kLoudestVolume)) / 100;
}

class SdlAudioSystem final : public system::IAudioSystem {
 public:
  explicit SdlAudioSystem(const runtime::FunctionDispatcher& dispatcher)
      : dispatcher_(dispatcher) {}
  ~SdlAudioSystem() override { UnregisterClient(); }

  bool RegisterClient(uint32_t guest_callback, uint32_t argument) override {
    const std::lock_guard lock(mutex_);
    // One client at a time: a second registration fails until UnregisterClient has emptied
    // worker_. An address that the dispatcher can't resolve fails here, before a thread exists.
    if (worker_.joinable() || !dispatcher_.Resolve(guest_callback)) return false;
    const std::shared_ptr<PPCContext> context = dispatcher_.CreateContext();
    if (!context) return false;
    // The lambda's copy of the shared pointer keeps the context alive for as long as the worker
    // runs.
    worker_ = std::jthread([=, this](const std::stop_token& stop) {
      platform::SetThreadName("Audio worker");
      OpenDevice();
      while (WaitForRoom(stop)) {
        // Set before every call, because r3 also carries a PowerPC function's result and the
        // callback may have changed it.
        context->r3.u64 = argument;
        dispatcher_.Execute(*context, guest_callback);
      }
      CloseDevice();
      SDL_CleanupTLS();  // SDL does this only for the threads that it starts itself.
    });
    return true;
  }

  void UnregisterClient() override {
    const std::lock_guard lock(mutex_);
    // Assigning an empty jthread requests a stop and joins, so this returns only after a callback
    // in progress has ended and the device is closed.
    worker_ = {};
  }

  void SubmitFrame(Frame samples) override {
    // stream_ belongs to the worker and has no lock, so this has to run inside the callback that
    // the worker executes. Without a device the frame is dropped.
    if (!stream_) return;
    SDL_SetAudioStreamGain(stream_, Gain());
    SDL_PutAudioStreamData(stream_, samples.data(), kFrameBytes);
  }

 private:
  void OpenDevice() {
    const SDL_AudioSpec format = {SDL_AUDIO_F32, kChannels, kSampleRate};
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, std::to_string(kSamplesPerFrame).c_str());
    // Remembered so that CloseDevice gives back only a start that succeeded.
    subsystem_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (subsystem_started_) {
      stream_ =
          SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
    }
    if (stream_) {
      SDL_ResumeAudioStreamDevice(stream_);
    } else {
      // Not fatal: stream_ stays null and WaitForRoom goes by the clock alone.
      QOR_LOG_WARN("There is no sound device: {}", SDL_GetError());
    }
    next_frame_ = Clock::now();
  }

  void CloseDevice() {
    SDL_DestroyAudioStream(std::exchange(stream_, nullptr));
    if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // False once the worker is to stop.
  bool WaitForRoom(const std::stop_token& stop) {
    const int room = std::max(QOR_FLAG(audio_maxqframes), kFewestQueuedFrames);
    // The clock sets the pace when there is no device, or the client submits nothing. It lets the
    // worker run ahead by the queue's length, and a little faster than any device.
    const auto pace = stream_ ? kFrameDuration / 2 : kFrameDuration;
    // The second bound limits the catching up after a stall: with room for 8 frames, next_frame_
    // lies at most about 43 ms in the past, however long the stall was.
    next_frame_ = std::max(next_frame_ + pace, Clock::now() - room * kFrameDuration);
    while (!stop.stop_requested()) {
      // A failed query returns -1, which divides to 0 and counts as room; the clock still holds
      // the worker back.
      const bool has_room = !stream_ || SDL_GetAudioStreamQueued(stream_) / kFrameBytes < room;
      if (has_room && Clock::now() >= next_frame_) return true;
      platform::PreciseSleep(kFrameDuration / 4);
    }
    return false;
  }

  // Held by reference, so the dispatcher must outlive this object.
  const runtime::FunctionDispatcher& dispatcher_;
  // The worker's.
  bool subsystem_started_ = false;
  SDL_AudioStream* stream_ = nullptr;
  Clock::time_point next_frame_;

  std::mutex mutex_;
  std::jthread worker_;
};

}  // namespace

void SetWindowInBackground(bool in_background) {
  window_in_background = in_background;
}

std::unique_ptr<system::IAudioSystem> sdl::SDLAudioSystem::Create(
    runtime::FunctionDispatcher* dispatcher) {
  return std::make_unique<SdlAudioSystem>(*dispatcher);
}

}  // namespace qor::audio
