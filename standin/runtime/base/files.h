// The runtime's own rules for the files that it reads and writes, over the OS layer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace qor::standin {

// Whether Windows takes the UTF-8 text as the name of one ordinary file or folder. A name that
// comes from a disc, a package or a list must pass, on both targets: such a name can neither leave
// its folder nor open a device.
bool IsValidFileName(std::string_view name);

// Finds a file or folder of the game below `root` as the console would: without regard to letter
// case, and with either kind of slash. An exact match wins. A path with a ".." or a ':' in it
// counts as missing, so the result never leaves `root`.
platform::Result<platform::Path> FindGameFile(const platform::Path& root,
                                              std::string_view relative_path);

// Writes the file whole or not at all: a temporary file beside it, flushed, closed and renamed over
// it. On an error the file holds what it held before.
[[nodiscard]] std::error_code ReplaceFile(const platform::Path& path,
                                          std::span<const uint8_t> bytes);
[[nodiscard]] inline std::error_code ReplaceFile(const platform::Path& path,
                                                 std::string_view text) {
  return ReplaceFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace qor::standin
