/*
 * Checks a game's device layout field by field and names all the gaps in a single warning, so that
 * a caller can switch its feature off and a maintainer can complete the profile in one go.
 */
#include "kestrane/src/capture/profile.h"

#include <string>
#include <utility>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {

bool DeviceLayoutComplete(const Profile::DeviceLayout& layout, std::string_view who) {
  constexpr uint32_t kAbsent = Profile::kAbsent;
  // All 32 slots must fit below the bit of slot 0.
  const bool slot0_fits = layout.fetch_dirty_slot0_bit >= 31 && layout.fetch_dirty_slot0_bit <= 63;
  // The bit number has a range test of its own, which kAbsent fails too, being above 63. The
  // lowest valid value, 31, puts slot 31 at bit 0.
  const std::pair<std::string_view, bool> fields[] = {
      {"command_buffer_write", layout.command_buffer_write != kAbsent},
      {"vs_constants_dirty", layout.vs_constants_dirty != kAbsent},
      {"ps_constants_dirty", layout.ps_constants_dirty != kAbsent},
      {"fetch_constants_dirty", layout.fetch_constants_dirty != kAbsent},
      {"fetch_dirty_slot0_bit", slot0_fits},
      {"fetch_constants", layout.fetch_constants != kAbsent},
      {"vs_float_constants", layout.vs_float_constants != kAbsent},
      {"ps_float_constants", layout.ps_float_constants != kAbsent},
      {"bool_loop_constants", layout.bool_loop_constants != kAbsent},
  };

  std::string missing;
  for (const auto& [name, present] : fields) {
    if (present) continue;
    // Only a later name gets a separator before it.
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (missing.empty()) return true;
  QOR_LOG_WARN("[kestrane] {}: the profile's device layout lacks {}; off", who, missing);
  return false;
}

}  // namespace kestrane
