// Finds the images in the player's replacement folder. An image names the texture that it replaces
// by the 16 hexadecimal digits of its hash, at the start of the file name.

#pragma once

#include <cstdint>
#include <vector>

#include "platform/paths.h"

namespace kestrane {

struct ReplacementFile {
  uint64_t hash;
  platform::Path path;
};

// Of the folder and its subfolders, in path order. Later files for the same hash are logged and
// left out.
std::vector<ReplacementFile> FindReplacementFiles(const platform::Path& folder);

}  // namespace kestrane
