#include "src/profile_store/migration.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "src/profile_store/achievements.h"
#include "src/profile_store/folder_copy.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

struct FolderMove {
  Path source;
  Path relative;  // Its place below the profile's folder.
};

std::vector<FolderMove> FoldersToMove(const InstallationFiles& files) {
  std::vector<FolderMove> moves;
  for (const Path& saves : files.saves) moves.push_back({saves, kSavesFolder / saves.filename()});
  for (const Path& settings : files.settings) {
    const Path title_id = settings.parent_path().parent_path().filename();
    moves.push_back({settings, title_id / kSettingsFolder});
  }
  return moves;
}

Path UnusedBackupFolder(const ProfileStore& store, const StoredProfile& profile) {
  const std::string now = platform::FormatLocalTime(platform::UnixNow(), "%Y%m%d-%H%M%S");
  const Path usual = store.root / "backups" / platform::PathFromUtf8(now + " " + profile.id);
  Path folder = usual;
  for (int number = 2; platform::Exists(folder); ++number) {
    folder = Path(usual) += fmt::format(" ({})", number);
  }
  return folder;
}

// The earlier time wins, but 0 stands for "unknown" and loses to any other.
void MergeUnlocks(const UnlockState& from, UnlockState& into) {
  for (const auto& [id, time] : from) {
    int64_t& kept = into[id];
    if (time != 0 && (kept == 0 || time < kept)) kept = time;
  }
}

// One run. Each step returns whether to go on, and leaves its failure in the result.
class Migration {
 public:
  Migration(const StoredProfile& profile, MigrationKeep keep, Path backup_folder,
            MigrationResult& result)
      : profile_(profile), keep_(keep), backup_folder_(std::move(backup_folder)), result_(result) {}

  bool MigrateFolder(const Path& source, const Path& relative) {
    const Path target = profile_.folder / relative;
    const auto occupied = FolderHoldsFile(target);
    if (!occupied) return Fail(DescribeFailure("read ", target, occupied.error()));
    if (*occupied) {
      if (keep_ == MigrationKeep::kKeepProfile) return true;
      if (!MoveToBackup(target, backup_folder_ / relative)) return false;
    }
    return CopyVerified(source, target, result_.files);
  }

  bool MigrateUnlocks(const Path& source) {
    const Path target = profile_.folder / kAchievementsFolder / source.filename();
    auto merged = LoadUnlockState(target);
    if (!merged) return Fail(DescribeFailure("read ", target, merged.error()));
    const auto installed = LoadUnlockState(source);
    if (!installed) return Fail(DescribeFailure("read ", source, installed.error()));

    MergeUnlocks(*installed, *merged);
    if (!WriteUnlockState(target, *merged)) return Fail("write " + platform::Utf8FromPath(target));
    ++result_.files;
    return true;
  }

  bool WriteRecord(const Path& path) {
    const std::string text = fmt::format(
        "# This installation's saves, settings and achievements were copied into a profile of the "
        "launchers\n"
        "# (Varnholt's profile_store); the game uses that profile's now. They stay here as they "
        "were.\n"
        "profile = {}\n"
        "folder = {}\n"
        "date = {}\n"
        "files = {}\n",
        TomlQuote(profile_.id), TomlQuote(platform::Utf8FromPath(profile_.folder)),
        platform::UnixNow(), result_.files);
    return WriteFileAtomic(path, text) || Fail("write " + platform::Utf8FromPath(path));
  }

 private:
  bool MoveToBackup(const Path& folder, const Path& backup) {
    int32_t uncounted = 0;
    if (!CopyVerified(folder, backup, uncounted)) return false;
    // Whatever stayed behind would mix with the installation's saves.
    const auto error = platform::RemoveTree(folder);
    return !error || Fail(DescribeFailure("delete ", folder, error));
  }

  // The next step relies on this copy, so it must survive a power cut too.
  bool CopyVerified(const Path& source, const Path& target, int32_t& count) {
    if (!CopyFolderFiles(source, target, count, result_.message)) return false;
    if (const auto error = platform::SyncTree(target)) {
      return Fail(DescribeFailure("write ", target, error));
    }
    return CheckCopy(source, target, result_.message);
  }

  bool Fail(std::string message) {
    result_.message = std::move(message);
    return false;
  }

  const StoredProfile& profile_;
  const MigrationKeep keep_;
  const Path backup_folder_;
  MigrationResult& result_;
};

}  // namespace

bool ProfileHasInstallationFiles(const StoredProfile& profile, const InstallationFiles& files) {
  return std::ranges::any_of(FoldersToMove(files), [&](const FolderMove& move) {
    return FolderHasEntries(profile.folder / move.relative);
  });
}

MigrationResult MigrateInstallation(const Path& user_data, const InstallationFiles& files,
                                    const StoredProfile& profile, MigrationKeep keep,
                                    const ProfileStore& store, std::string_view note) {
  MigrationResult result;
  if (store.read_only) {
    result.message = "the profiles were saved by a newer launcher";
    return result;
  }

  if (!files.unreadable.empty()) {
    result.message = DescribeFailure("read ", files.unreadable, files.unreadable_error);
    return result;
  }

  Migration migration(profile, keep, UnusedBackupFolder(store, profile), result);
  for (const FolderMove& move : FoldersToMove(files)) {
    if (!migration.MigrateFolder(move.source, move.relative)) return result;
  }
  for (const Path& unlocks : files.achievements) {
    if (!migration.MigrateUnlocks(unlocks)) return result;
  }
  result.ok = migration.WriteRecord(user_data / kMigrationRecordFile);

  if (result.ok && !note.empty()) {
    // Only a courtesy: the migration stands without it.
    (void)WriteFileAtomic(user_data / "SAVES MOVED.txt",
                          fmt::format("{}{}", common::kByteOrderMark, note));
  }
  return result;
}

}  // namespace profile_store
