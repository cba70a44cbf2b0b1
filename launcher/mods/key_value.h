// The key = value lines of a mod pack's mod.toml. It only looks like TOML: top-level lines are
// read, and everything from the first "[" line on is not. Nothing in the text is an error.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace launcher {

using KeyValues = std::map<std::string, std::string>;

// Lines end at LF; blanks (space, tab, CR, LF) at both ends of a line and of a key or raw value go.
// A value in double quotes takes \n, \t and \<any> for that character, and runs to the closing
// quote or the end of its line; any other value is its first word. A later key replaces an
// earlier one. The caller drops a byte-order mark first.
KeyValues ParseKeyValueText(std::string_view text);

// Nothing when the file cannot be opened; `locked`, when given, then says whether a file (not a
// folder) is there all the same, as when another program holds it. A leading BOM is dropped.
std::optional<KeyValues> ReadKeyValueFile(const platform::Path& path, bool* locked = nullptr);

// Absent and empty are the same to every reader.
std::string GetKeyValue(const KeyValues& values, std::string_view key);

}  // namespace launcher
