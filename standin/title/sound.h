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

std::span<const qor::GuestFunctionEntry> SoundFunctions();

}  // namespace sample
