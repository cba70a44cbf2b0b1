/*
 * Runs the two jobs that end without starting the game: writing the title's achievement files and
 * installing a content package. Both go through LoadTitle, which builds a runtime, sets it up in
 * one-shot mode and loads the executable, since the title and its kernel state are known only
 * after that. Each job then reports its outcome to the log and returns it as a bool, and its
 * runtime is destroyed on return.
 */
#include "qorlith-sdk/src/ui/one_shot_modes.h"

#include "qor/filesystem.h"
#include "qor/kernel/kernel.h"
#include "qor/system/achievement_manager.h"
#include "qor/system/content_manager.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/ui/runtime_status.h"

namespace qor {

QOR_DEFINE_BOOL(achievements_cache_only, false, "UI",
                "Write the title's achievements for a launcher (the user data's achievements "
                "folder: <TITLEID>.info.toml and the icons) and quit without starting the game")
    .lifecycle(cvar::Lifecycle::kStartup);
QOR_DEFINE_STRING(install_content, "", "UI",
                  "Install an Xbox 360 content package (an STFS file: LIVE, PIRS or CON) as this "
                  "title's downloadable content, extracted into the user data's content folder, "
                  "and quit without starting the game")
    .lifecycle(cvar::Lifecycle::kStartup);

namespace {

constexpr char kAchievementsMode[] = "achievements_cache_only";

void LogLoadFailure(const char* mode, Runtime& runtime, const PathConfig& roots, uint32_t status) {
  // The title comes from the executable's header: once it is known, the executable was read, and
  // what failed is the job that the runtime does while loading.
  const uint32_t title = runtime.kernel_state() ? runtime.kernel_state()->title_id() : 0;
  // The mode is compared as a string_view, because == on two char pointers would compare
  // addresses. A title of 0, which is also used when there is no kernel state, leads to the
  // general message.
  if (title != 0 && std::string_view(mode) == kAchievementsMode) {
    QOR_LOG_ERROR(
        "{}: the executable loaded, but the achievements could not be written to {}: "
        "{:08X}",
        mode, path_to_utf8(roots.user_data_root / "achievements"), status);
  } else {
    QOR_LOG_ERROR("{}: failed to load the executable: {:08X}", mode, status);
  }
}

// Null on failure, which is logged under the mode's name.
std::unique_ptr<Runtime> LoadTitle(const char* mode, const PathConfig& roots) {
  // Both folders are needed before a runtime is built. The update, cache and metadata folders may
  // be empty here.
  if (roots.game_data_root.empty() || roots.user_data_root.empty()) {
    QOR_LOG_ERROR("{}: the game data or user data folder is not set", mode);
    return nullptr;
  }
  auto runtime =
      std::make_unique<Runtime>(roots.game_data_root, roots.user_data_root, roots.update_data_root,
                                roots.cache_root, roots.metadata_root);
  RuntimeConfig config = {.kernel_initializer = kernel::InitializeKernel, .one_shot = true};
  if (const uint32_t status = runtime->Setup(std::move(config)); IsFailure(status)) {
    QOR_LOG_ERROR("{}: runtime setup failed: {:08X}", mode, status);
    return nullptr;
  }
  if (const uint32_t status = runtime->LoadXexImage(kDefaultEntryPath); IsFailure(status)) {
    // The runtime must still exist for this call, which reads the title from its kernel state.
    LogLoadFailure(mode, *runtime, roots, status);
    return nullptr;
  }
  return runtime;
}

}  // namespace

bool WriteAchievementCacheOnly(const PathConfig& roots) {
  // Loading the executable is what writes the files.
  const auto runtime = LoadTitle(kAchievementsMode, roots);
  if (!runtime) return false;
  QOR_LOG_INFO("achievements_cache_only: {} achievements written to {}",
               runtime->kernel_state()->achievements().ListAchievements().size(),
               path_to_utf8(roots.user_data_root / "achievements"));
  return true;
}

bool InstallContentOnly(const PathConfig& roots, const std::filesystem::path& package) {
  const auto runtime = LoadTitle("install_content", roots);
  if (!runtime) return false;
  const system::KernelState& kernel = *runtime->kernel_state();
  // Here anything but 0 counts as failure, while Setup and LoadXexImage are judged by IsFailure.
  // The kernel reference holds as long as the local runtime does, so it must not leave this
  // function.
  if (const uint32_t status = kernel.content_manager().InstallContent(package); status != 0) {
    QOR_LOG_ERROR("install_content: {} not installed: {:08X}", path_to_utf8(package), status);
    return false;
  }
  QOR_LOG_INFO("install_content: {} installed for title {:08X} in {}", path_to_utf8(package),
               kernel.title_id(), path_to_utf8(roots.user_data_root));
  return true;
}

}  // namespace qor
