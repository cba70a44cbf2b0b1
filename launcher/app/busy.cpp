/*
 * Collects the conditions that keep the launcher drawing, asks them afresh at each call, and can
 * name the reasons that hold.
 */
#include "launcher/app/busy.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

namespace launcher {
namespace {

constexpr std::string_view kReasonNames[] = {
    "a key being assigned",
    "the whammy calibration",
    "a focus request",
    "an animation",
    "the page's focus",
    "the controls' focus",
    "a notice",
    "the Settings rows moving",
    "the achievements' reading",
    "the profile's games",
    "the game",
    "the highway's preview",
    "the update check",
    "an update",
    "the DLC",
    "the mod packs",
    "the microphone's meter",
    "compiling shaders",
    "GameInput's installer",
    "the install",
};
// Checks only the count, with kInstall as the last reason; names in another order than the enum's
// would still compile.
static_assert(std::size(kReasonNames) == static_cast<size_t>(BusyReason::kInstall) + 1);

}  // namespace

void BusyRule::While(BusyReason reason, std::function<bool()> condition) {
  conditions_.emplace(reason, std::move(condition));
}

bool BusyRule::Holds() const {
  return std::ranges::any_of(conditions_, [](const auto& entry) { return entry.second(); });
}

std::string BusyRule::DescribeBusy() const {
  std::string text;
  std::optional<BusyReason> last_listed;
  for (const auto& [reason, condition] : conditions_) {
    // The multimap keeps the conditions of one reason together, so comparing with the last one
    // listed is enough to name each reason once.
    if (reason == last_listed || !condition()) continue;
    if (last_listed) text += ", ";
    text += kReasonNames[static_cast<size_t>(reason)];
    last_listed = reason;
  }
  return text;
}

}  // namespace launcher
