#pragma once

// Unlock-state files: which achievements of one game are unlocked, and since when. The runtime
// writes them during play, and the save migration merges them.

#include <cstdint>
#include <map>

#include "platform/result.h"
#include "src/profile_store/profile_store.h"

namespace profile_store {

// From achievement id to unlock time, in 100 ns units since 1601. Time 0 is unlocked too.
using UnlockState = std::map<uint32_t, int64_t>;

platform::Path UnlockStatePath(const StoredProfile& profile, uint32_t title_id);

// For showing: a file that cannot be read has nothing unlocked.
UnlockState ReadUnlockState(const platform::Path& path);
// For changing: only a missing file has nothing unlocked.
platform::Result<UnlockState> LoadUnlockState(const platform::Path& path);

// As `name` in the profile's achievements folder, which is made when it is missing; the profile's
// own folder is not.
[[nodiscard]] bool WriteUnlockState(const StoredProfile& profile, const platform::Path& name,
                                    const UnlockState& state);

}  // namespace profile_store
