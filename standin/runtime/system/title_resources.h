// What a console executable carries besides its code: achievements and the title's picture. The
// sample title's executable is a bare header, so its resources are kept here.
#pragma once

#include <cstdint>
#include <vector>

#include "qor/system/achievement_manager.h"

namespace qor::system {

struct TitleResources {
  std::vector<AchievementInfo> achievements;
  std::vector<uint8_t> picture;  // Like an achievement's icon; empty when there is none.
};

// Empty for any title but the sample.
TitleResources ResourcesOfTitle(uint32_t title_id);

}  // namespace qor::system
