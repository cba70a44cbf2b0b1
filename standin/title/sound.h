// The title's sound, which is silence: an audio callback, and a mixer with a thread of its own.
#pragma once

#include <span>

#include "qor/ppc/image_info.h"
#include "qor/system/xobject.h"

namespace sample {

// Plays for as long as it lives. Only one may exist at a time.
class Sound {
 public:
  Sound();
  Sound(const Sound&) = delete;
  ~Sound();

 private:
  qor::system::object_ref<qor::system::XThread> mixer_thread_;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kAudioCallback = 0x82228A38;
inline constexpr uint32_t kMixStep = 0x82280600;
inline constexpr uint32_t kMixerLoop = 0x82280400;
PPCFunc MixerLoop;
inline constexpr qor::GuestFunctionEntry kSoundRows[] = {{kAudioCallback, FmodMixOnAudioWorker},
                                                         {kMixStep, FmodMixStepOverride},
                                                         {kMixerLoop, MixerLoop}};

}  // namespace sample
