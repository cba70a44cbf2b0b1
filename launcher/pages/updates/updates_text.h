#pragma once

// The dates of the Updates category as the player reads them.

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/text/texts.h"

namespace launcher {

// "never", or the local date and time of day of the last successful check (Unix seconds).
std::string LastCheckText(const Texts& texts, int64_t last_check);

// The date of a release's ISO 8601 UTC time; its first 10 bytes when it does not read as one.
std::string PublishedDateText(std::string_view published_at, Language language);

}  // namespace launcher
