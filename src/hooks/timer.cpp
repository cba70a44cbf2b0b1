/*
 * While halvorn_timer_fix is on, zeroes the register handed in and logs that once; while it is
 * off, returns before touching either.
 */
#include "src/hooks/timer.h"

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_BOOL(halvorn_timer_fix, true, "Halvorn",
                "Songs: keep the timer frequency the system reports (the timebase's 50 MHz) "
                "instead of the original console's 49.875 MHz; false = the original code (the "
                "audio drifts out of sync with the notes, as on the later Xbox 360 models)");

}  // namespace

void HalvornTimerFrequencyHook(PPCRegister& suspect) {
  if (!QOR_FLAG(halvorn_timer_fix)) return;
  if (static halvorn::Once logged; logged.First()) {
    QOR_LOG_INFO("[timer] keeping the reported timer frequency (halvorn_timer_fix)");
  }
  // Zero is no longer the 50 MHz that the game would replace.
  suspect.u32 = 0;
}
