// What only the game program can take out of the game: the achievements' descriptions, and the
// title's picture. Both functions block, and belong on a worker.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "launcher/ui/image.h"
#include "platform/paths.h"

namespace launcher {

struct TitleImage {
  std::vector<uint8_t> encoded;  // The file's bytes, for the profile store.
  Image picture;
};

// Runs the game program without a window, so that it writes those files. True when it was started,
// whatever it then did.
bool WriteAchievementsCache(const platform::Path& installation,
                            std::chrono::seconds time_limit = std::chrono::seconds(30));

// From the game's dashboard art, else from beside the achievements.
std::optional<TitleImage> LoadTitleImage(const platform::Path& installation);

}  // namespace launcher
