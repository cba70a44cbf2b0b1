/*
 * Takes the player's calibration back out of the timed waits of one script, recognised by its name
 * key. The hook is called with a script's wait in milliseconds, lets the intro code change it
 * first, and then subtracts the difference of two script globals, which are looked up anew for
 * each such wait. If either global is missing or is no number, the wait stays as the intro code
 * left it.
 */
#include "src/hooks/crowd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/intro.h"
#include "src/hooks/script_data.h"

namespace {

using namespace halvorn::script;

QOR_DEFINE_BOOL(halvorn_crowd_claps_fix, true, "Halvorn",
                "The crowd's claps on star power keep time with the music whatever the audio and "
                "video calibration (the game claps late by the calibration); false: as on the "
                "console");

constexpr uint32_t kClapsScript = 0x5E4AD8C0;
constexpr uint32_t kFirstCalibration = 0x9D1315C9;
constexpr uint32_t kSecondCalibration = 0xEFEE50D3;

// Starts at a value that no ordinary calibration has, so that the first one is logged even when it
// is 0. After that only a change is logged.
std::atomic<int32_t> logged_calibration = std::numeric_limits<int32_t>::min();

std::optional<double> CalibrationGlobal(uint32_t name) {
  const auto global = FindGlobal(name);
  return global ? ReadNumber(*global) : std::nullopt;
}

}  // namespace

void HalvornScriptWaitSecondsHook(PPCRegister& wait_ms, PPCRegister& script) {
  if (!qor::GuestView::Current()) return;
  const uint32_t name = ReadGuest(script.u32 + kScriptName);
  // This comes before the test of the name and the flag, because the intro code has to see the
  // waits of other scripts too, and with the claps fix turned off.
  wait_ms.u64 = halvorn::IntroWaitMs(name, wait_ms.u32);
  if (name != kClapsScript || !QOR_FLAG(halvorn_crowd_claps_fix)) return;
  const auto first = CalibrationGlobal(kFirstCalibration);
  const auto second = CalibrationGlobal(kSecondCalibration);
  if (!first || !second) return;

  const auto calibration = static_cast<int32_t>(std::llround(*first - *second));
  const int64_t wait = wait_ms.s32;
  // The wait can only get shorter, and not below zero. With a wait of 500 ms, a calibration of 30
  // gives 470, one of 600 gives 0, and one of -20 would give 520 but is held at 500. A wait that
  // is negative already passes unchanged. The sum is done in 64 bits, so it cannot overflow.
  wait_ms.u64 = static_cast<uint32_t>(std::min(std::max<int64_t>(wait - calibration, 0), wait));
  if (logged_calibration.exchange(calibration) != calibration) {
    QOR_LOG_INFO("[crowd] the claps' wait {} ms less the calibration {} ms (globals {} and {})",
                 wait, calibration, *first, *second);
  }
}
