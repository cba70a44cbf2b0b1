// Sound output. The audio worker calls the title's callback whenever the device has room for
// another frame, and the callback submits that frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qor/export.h"

namespace qor::runtime {
class FunctionDispatcher;
}

namespace qor::audio {

inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;
inline constexpr int kSamplesPerFrame = 256;  // For each channel: 5.3 ms.

// Interleaved samples from -1 to 1.
using Frame = std::span<const float, kSamplesPerFrame * kChannels>;

// With the flag audio_mute_unfocused, a window in the background is silent.
QOR_API void SetWindowInBackground(bool in_background);

}  // namespace qor::audio

namespace qor::system {

class QOR_API IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;

  // Starts the worker, which calls the guest function with `argument` in r3. Without a sound
  // device it keeps the same pace on the clock. False when a client is registered already.
  virtual bool RegisterClient(uint32_t guest_callback, uint32_t argument) = 0;
  // Stops the worker and waits for it.
  virtual void UnregisterClient() = 0;
  // From the client's callback only.
  virtual void SubmitFrame(audio::Frame samples) = 0;
};

}  // namespace qor::system

namespace qor::audio::sdl {

struct QOR_API SDLAudioSystem {
  static std::unique_ptr<system::IAudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
};

}  // namespace qor::audio::sdl
