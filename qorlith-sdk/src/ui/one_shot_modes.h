// The jobs that a launcher runs the program for. They load the title's executable into a runtime of
// their own, open no window, and log their outcome.
#pragma once

#include <filesystem>

#include "qorlith-sdk/src/base/flags.h"
#include "qor/runtime.h"
#include "qorlith-sdk/src/ui/path_config.h"

namespace qor {

QOR_DECLARE_BOOL(achievements_cache_only);
QOR_DECLARE_STRING(install_content);

inline constexpr char kDefaultEntryPath[] = "game:\\default.xex";

[[nodiscard]] bool WriteAchievementCacheOnly(const PathConfig& roots);
[[nodiscard]] bool InstallContentOnly(const PathConfig& roots,
                                      const std::filesystem::path& package);

}  // namespace qor
