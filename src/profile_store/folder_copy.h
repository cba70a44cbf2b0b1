#pragma once

// Looking through, copying and verifying whole folders. A link counts as what it points to, but a
// link to a folder is never entered.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/result.h"

namespace profile_store {

// Whether there is a file at any depth. A path that is missing or is no folder holds none; one that
// cannot be listed gives the error.
platform::Result<bool> FolderHoldsFile(const platform::Path& folder);
// The same for callers that destroy nothing: an error counts as no.
bool FolderHasEntries(const platform::Path& folder);

// Copies over what `target` holds and adds one to `count` for each file. What was copied before a
// failure stays.
[[nodiscard]] bool CopyFolderFiles(const platform::Path& source, const platform::Path& target,
                                   int32_t& count, std::string& error);

// Whether every file below `source` has the same bytes below `copy`. A missing source passes; one
// that cannot be read does not. `message` changes only on failure.
[[nodiscard]] bool CheckCopy(const platform::Path& source, const platform::Path& copy,
                             std::string& message);

// When `copy` holds the same files as `source`, byte for byte, and no others, as a copy of ours
// does: the number of files. Anything that cannot be read counts as a difference.
std::optional<int32_t> ExactCopyFiles(const platform::Path& source, const platform::Path& copy);

// "<action><path>: <the system's message>"
std::string DescribeFailure(std::string_view action, const platform::Path& path,
                            std::error_code error);

}  // namespace profile_store
