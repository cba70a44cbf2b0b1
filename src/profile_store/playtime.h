#pragma once

// The time that a profile has spent in one game, in all and by the day. The launcher counts it
// while the game runs. Times are Unix seconds.

#include <cstdint>
#include <map>
#include <string>

#include "platform/paths.h"

namespace profile_store {

struct Playtime {
  int64_t seconds = 0;
  int64_t first = 0;  // The start of the first span counted; 0 before any.
  int64_t last = 0;   // The latest end of a span.
  int32_t sessions = 0;
  std::map<std::string, int64_t> days;  // Seconds by local date, "2023-11-14".
};

platform::Path PlaytimePath(const platform::Path& profile_folder, uint32_t title_id);

// All zero when the file cannot be read.
Playtime ReadPlaytime(const platform::Path& file);

// Adds the span from `start` to `end`; a count already at its type's limit stays there. After a
// failure the file is as it was, and the caller offers the span again with its next one. A profile
// folder that is gone is not made again: the write fails. Whether the store is read-only is the
// caller's to check.
// A file that is there but is not TOML starts again from the span, its bytes kept beside it first;
// `kept_damaged`, when given, then says where, for the caller's log.
[[nodiscard]] bool WritePlaytime(const platform::Path& profile_folder, uint32_t title_id,
                                 int64_t start, int64_t end, bool new_session,
                                 platform::Path* kept_damaged = nullptr);

}  // namespace profile_store
