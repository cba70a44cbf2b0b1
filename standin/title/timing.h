// The game's timer set-up, and its two counts of vertical blanks with the polling wait for them.
#pragma once

#include <cstdint>

#include "qor/ppc/image_info.h"

namespace sample {

// Only one Timing may exist at a time.
class Timing {
 public:
  // `context` is that of the thread which waits.
  explicit Timing(PPCContext& context);
  Timing(const Timing&) = delete;
  ~Timing();

  static uint64_t vblanks();
  // Also returns when the title is asked to end.
  void WaitForVblank(uint64_t target);

 private:
  PPCContext& context_;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kSetUpTimer = 0x822D0FB8;
inline constexpr uint32_t kPollVblank = 0x8241C840;
PPCFunc SetUpTimer, PollVblank;
inline constexpr qor::GuestFunctionEntry kTimingRows[] = {{kSetUpTimer, SetUpTimer},
                                                          {kPollVblank, PollVblank}};

}  // namespace sample
