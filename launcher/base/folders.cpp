/*
 * Works out the data folders from the launcher's own folder. The user data folder is chosen by a
 * write test, once for each base, and then remembered; the game data folder comes from the command
 * line if it is named there, else from a search.
 */
#include "launcher/base/folders.h"

#include <fmt/core.h>

#include <map>
#include <mutex>
#include <string_view>

#include "platform/known_folders.h"
#include "platform/process.h"

namespace launcher {
namespace {

using platform::Path;

constexpr std::string_view kGameDataOption = "--game_data_root";
constexpr std::string_view kGameDataAssignment = "--game_data_root=";

Path ChooseUserDataFolder(const Path& base) {
  const Path preferred = base / "userdata";
  // The process id keeps launchers that test the folder at the same time from sharing a file.
  const std::string probe = fmt::format(".launcher_write_test_{}", platform::CurrentProcessId());
  if (common::CanWriteIn(preferred, probe)) return preferred;
  const Path fallback = FallbackDataFolder();
  // With no fallback either, the answer is still the preferred folder, not an empty path.
  return fallback.empty() ? preferred : fallback;
}

// The last one wins.
std::string_view GameDataArgument(std::span<const std::string> arguments) {
  std::string_view value;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The option without a value, as the last argument, is ignored. Otherwise ++i consumes the
    // value, so it is not read as an option itself.
    if (argument == kGameDataOption && i + 1 < arguments.size()) {
      value = arguments[++i];
    } else if (argument.starts_with(kGameDataAssignment)) {
      value = argument.substr(kGameDataAssignment.size());
    }
  }
  return value;
}

}  // namespace

Path FallbackDataFolder() {
  const Path documents = platform::UserFolder(platform::KnownFolder::kDocuments);
  return documents.empty() ? Path() : documents / "halvorn";
}

Path ResolveUserDataFolder(const Path& base) {
  static std::mutex mutex;
  static std::map<Path, Path> folders;
  // Held during the write test too, so a second caller waits for the first one's answer.
  const std::lock_guard lock(mutex);
  auto [entry, is_new] = folders.try_emplace(base);
  if (is_new) entry->second = ChooseUserDataFolder(base);
  return entry->second;
}

Path GameDataInstallFolder(const Path& base) {
  return base / "assets";
}

Path GameDataRoot(const Path& base, std::span<const std::string> arguments) {
  const std::string_view named = GameDataArgument(arguments);
  // An absolute path replaces `base`.
  return named.empty() ? FindGameDataRoot(base) : base / platform::PathFromUtf8(named);
}

bool GameDataPresent(const Path& base, std::span<const std::string> arguments) {
  return !GameDataRoot(base, arguments).empty();
}

}  // namespace launcher
