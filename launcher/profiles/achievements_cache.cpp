#include "launcher/profiles/achievements_cache.h"

#include "common/game_files.h"
#include "common/identity.h"
#include "common/stfs_package.h"
#include "launcher/base/folders.h"
#include "launcher/base/log.h"
#include "launcher/profiles/achievement_list.h"
#include "platform/files.h"
#include "platform/process.h"

namespace launcher {
namespace {

// After the game program is stopped: the run ends then, gone or not, so that a game stuck
// inside the system holds up neither the achievements nor closing.
constexpr std::chrono::seconds kLongestKillWait{5};

std::vector<uint8_t> ReadDashboardThumbnail(const platform::Path& installation) {
  const platform::Path root = FindGameDataRoot(installation);
  if (root.empty()) return {};
  const auto file = common::FindGameFile(root, "nxeart");
  if (!file) return {};
  const auto package = common::stfs::Package::Open(*file);
  return package ? package->ReadThumbnail() : std::vector<uint8_t>();
}

}  // namespace

bool WriteAchievementsCache(const platform::Path& installation, std::chrono::seconds time_limit) {
  auto game = platform::ChildProcess::Start({
      .program = installation / platform::ProgramFileName(common::kGameProgram),
      .arguments = {"--achievements_cache_only=true"},
      .working_folder = installation,
      .hidden = true,
  });
  if (!game) {
    LogLine("achievements: the game could not be started to write their list ({})",
            game.error().value());
    return false;
  }
  LogLine("achievements: the game writes their list (process {})", game->id());
  std::optional<uint32_t> exit_code = game->WaitFor(time_limit);
  const bool finished = exit_code.has_value();
  if (!finished) {
    LogLine("achievements: the game did not finish in {} s: stopped", time_limit.count());
    exit_code = game->Kill(kLongestKillWait);
    if (!exit_code) {
      LogLine("achievements: the game had not ended {} s after it was stopped",
              kLongestKillWait.count());
    }
  }
  // Only for whoever reads the log, such as the tests, which must learn of a crash, and not take
  // the end of a game that was stopped for one: what the run wrote decides, whatever its exit code.
  if (exit_code) {
    LogLine("achievements: the game{} ended with code 0x{:08X}", finished ? "" : ", stopped,",
            *exit_code);
  }
  if (!finished) return true;
  if (platform::Exists(DescriptionFile(AchievementsInfoFile(installation), common::kTitleId))) {
    LogLine("achievements: the list written");
  } else {
    LogLine("achievements: the game wrote no list");
  }
  return true;
}

std::optional<TitleImage> LoadTitleImage(const platform::Path& installation) {
  std::vector<uint8_t> bytes = ReadDashboardThumbnail(installation);
  if (bytes.empty()) {
    const platform::Path folder = AchievementsInfoFile(installation) / common::kTitleIdText;
    bytes = platform::ReadFileBytes(folder / "title.png").value_or({});
  }
  std::optional<Image> picture = LoadImageWicMemory(bytes);
  if (!picture) return std::nullopt;
  return TitleImage{std::move(bytes), std::move(*picture)};
}

}  // namespace launcher
