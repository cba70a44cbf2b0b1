// The game's timer set-up, and its two counts of vertical blanks with the polling wait for them.
#pragma once

#include <atomic>

#include "qor/ppc/context.h"

namespace sample {

class Timing {
 public:
  // `context` is that of the thread which waits.
  explicit Timing(PPCContext& context);
  Timing(const Timing&) = delete;
  ~Timing();

  uint64_t vblanks() const { return vblanks_; }
  // Also returns when the title is asked to end.
  void WaitForVblank(uint64_t target);

 private:
  PPCContext& context_;
  std::atomic<uint64_t> vblanks_ = 0;
  std::atomic<uint64_t> second_count_ = 0;  // Follows the first.
};

}  // namespace sample
