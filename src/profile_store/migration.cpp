#include "src/profile_store/migration.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "common/replace_file.h"
#include "common/utf8.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/recycle_bin.h"
#include "src/profile_store/achievements.h"
#include "src/profile_store/folder_copy.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

// A folder's copy lies here until it is whole and checked.
constexpr std::string_view kStagingSuffix = ".migrating.tmp";

struct FolderMove {
  Path source;
  Path relative;     // Its place below the profile's folder.
  std::string name;  // The same with "/", as the start record lists it on every system.
};

std::vector<FolderMove> FoldersToMove(const InstallationFiles& files) {
  std::vector<FolderMove> moves;
  for (const Path& saves : files.saves) {
    moves.push_back({saves, kSavesFolder / saves.filename(),
                     fmt::format("{}/{}", kSavesFolder, platform::Utf8FromPath(saves.filename()))});
  }
  for (const Path& settings : files.settings) {
    const Path title_id = settings.parent_path().parent_path().filename();
    moves.push_back({settings, title_id / kSettingsFolder,
                     fmt::format("{}/{}", platform::Utf8FromPath(title_id), kSettingsFolder)});
  }
  return moves;
}

// Profile id -> the names of the folders that the profile held of its own before this
// installation's migration into it first began. Any other of its folders that the migration fills
// holds a copy of ours, left by a migration that stopped before its record, even when the
// installation's files have changed since.
using StartRecord = std::map<std::string, std::set<std::string>>;

// A record that is there but cannot be read is an error, never an empty record: written anew, it
// would take the copies that it says are ours for the profile's own.
platform::Result<StartRecord> ReadStartRecord(const Path& user_data) {
  StartRecord record;
  const auto file = ReadTomlFile(user_data / kMigrationStartFile);
  if (!file) {
    if (platform::IsMissing(file.error())) return record;
    return file.error();
  }
  const toml::node* profiles_node = file->get("profiles");
  if (!profiles_node) return record;
  const toml::table* profiles = profiles_node->as_table();
  if (!profiles) return std::make_error_code(kNotToml);
  for (const auto& [id, entry] : *profiles) {
    std::set<std::string>& own = record[std::string(id.str())];
    const toml::table* table = entry.as_table();
    const toml::array* folders = table ? table->get_as<toml::array>("own") : nullptr;
    if (!folders) return std::make_error_code(kNotToml);
    for (const toml::node& folder : *folders) {
      if (folder.is_string()) own.insert(folder.as_string()->get());
    }
  }
  return record;
}

bool WriteStartRecord(const Path& user_data, const StartRecord& record) {
  std::string text =
      "# The folders of saves and settings that each profile held of its own before the launcher\n"
      "# began to copy this installation's into it. Any other such folder there is the launcher's "
      "copy.\n";
  for (const auto& [id, own] : record) {
    text += fmt::format("\n[profiles.{}]\nown = [", TomlQuote(id));
    std::string_view separator;
    for (const std::string& folder : own) {
      text += separator;
      text += TomlQuote(folder);
      separator = ", ";
    }
    text += "]\n";
  }
  return WriteFileAtomic(user_data / kMigrationStartFile, text);
}

// For a profile that the record does not know yet. A folder that holds exactly the installation's
// files is taken for ours, as a launcher without the record left it: nothing differs either way.
std::set<std::string> OwnFoldersNow(const StoredProfile& profile, const InstallationFiles& files) {
  std::set<std::string> own;
  for (const FolderMove& move : FoldersToMove(files)) {
    const Path target = profile.folder / move.relative;
    if (FolderHasEntries(target) && !ExactCopyFiles(move.source, target)) own.insert(move.name);
  }
  return own;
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
  Migration(const Path& user_data, StartRecord record, const StoredProfile& profile,
            MigrationKeep keep, Path backup_folder, MigrationResult& result)
      : user_data_(user_data),
        record_(std::move(record)),
        profile_(profile),
        keep_(keep),
        backup_folder_(std::move(backup_folder)),
        result_(result) {}

  // The profile's folder changes in one rename, and only to a whole, checked copy: a copy that
  // failed or was cut short lies under a name of our own, which the next start removes.
  bool MigrateFolder(const FolderMove& move) {
    const Path target = profile_.folder / move.relative;
    const auto occupied = FolderHoldsFile(target);
    if (!occupied) return Fail(DescribeFailure("read ", target, occupied.error()));
    if (*occupied) {
      // Nothing to choose or to copy, whoever put it there.
      if (const auto files = ExactCopyFiles(move.source, target)) {
        result_.files += *files;
        return true;
      }
      // A copy of ours is renewed whatever the choice: the installation's files are the newer.
      if (keep_ == MigrationKeep::kKeepProfile && Own().contains(move.name)) return true;
    }

    const Path staging = MigrationStagingFolder(target);
    if (const auto error = platform::RemoveTree(staging)) {
      return Fail(DescribeFailure("delete ", staging, error));
    }
    if (const auto error = CreateFoldersBelow(profile_.folder, move.relative.parent_path())) {
      return Fail(DescribeFailure("write ", target.parent_path(), error));
    }
    int32_t copied = 0;
    if (!CopyVerified(move.source, staging, copied) || (*occupied && !MoveToBackup(move)) ||
        !PutInPlace(staging, target)) {
      (void)platform::RemoveTree(staging);  // The message says what failed; this is only litter.
      return false;
    }
    result_.files += copied;
    return true;
  }

  bool MigrateUnlocks(const Path& source) {
    const Path target = profile_.folder / kAchievementsFolder / source.filename();
    auto merged = LoadUnlockState(target);
    if (!merged) return Fail(DescribeFailure("read ", target, merged.error()));
    const auto installed = LoadUnlockState(source);
    if (!installed) return Fail(DescribeFailure("read ", source, installed.error()));

    MergeUnlocks(*installed, *merged);
    if (!WriteUnlockState(profile_, source.filename(), *merged)) {
      return Fail("write " + platform::Utf8FromPath(target));
    }
    ++result_.files;
    return true;
  }

  bool WriteRecord(const Path& path, bool note_due) {
    const std::string text = fmt::format(
        "# This installation's saves, settings and achievements were copied into a profile of the "
        "launchers\n"
        "# (Varnholt's profile_store); the game uses that profile's now. They stay here as they "
        "were.\n"
        "profile = {}\n"
        "folder = {}\n"
        "date = {}\n"
        "files = {}\n"
        "note = {}\n",
        TomlQuote(profile_.id), TomlQuote(platform::Utf8FromPath(profile_.folder)),
        platform::UnixNow(), result_.files, note_due);
    return WriteFileAtomic(path, text) || Fail("write " + platform::Utf8FromPath(path));
  }

 private:
  // `target` holds no file here, or has gone to the backup.
  bool PutInPlace(const Path& staging, const Path& target) {
    if (platform::IsFolder(target)) {
      if (const auto error = platform::RemoveTree(target)) {
        return Fail(DescribeFailure("delete ", target, error));
      }
    }
    if (const auto error = platform::Rename(staging, target)) {
      return Fail(DescribeFailure("write ", target, error));
    }
    (void)platform::SyncFolder(target.parent_path());  // The copy itself is on the disk already.
    return true;
  }

  // Even a copy of ours goes there: the game may have played on from it through another
  // installation that was migrated into this profile.
  bool MoveToBackup(const FolderMove& move) {
    const Path folder = profile_.folder / move.relative;
    int32_t uncounted = 0;
    if (!CopyVerified(folder, backup_folder_ / move.relative, uncounted)) return false;
    // The profile's own folder is safe in the backup now, and what comes in its place is ours.
    if (Own().erase(move.name) != 0 && !WriteStartRecord(user_data_, record_)) {
      return Fail("write " + platform::Utf8FromPath(user_data_ / kMigrationStartFile));
    }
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

  std::set<std::string>& Own() { return record_[profile_.id]; }

  const Path& user_data_;
  StartRecord record_;
  const StoredProfile& profile_;
  const MigrationKeep keep_;
  const Path backup_folder_;
  MigrationResult& result_;
};

}  // namespace

bool ProfileHasInstallationFiles(const Path& user_data, const StoredProfile& profile,
                                 const InstallationFiles& files) {
  const auto record = ReadStartRecord(user_data);
  // Nothing to ask: the migration refuses, and says why.
  if (!record) return false;
  const auto known = record->find(profile.id);
  const std::set<std::string> own =
      known != record->end() ? known->second : OwnFoldersNow(profile, files);
  return std::ranges::any_of(FoldersToMove(files), [&](const FolderMove& move) {
    const Path target = profile.folder / move.relative;
    return own.contains(move.name) && FolderHasEntries(target) &&
           !ExactCopyFiles(move.source, target);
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

  // Before the first copy, so that no copy of ours is ever taken for the profile's own.
  auto record = ReadStartRecord(user_data);
  if (!record) {
    result.message = DescribeFailure("read ", user_data / kMigrationStartFile, record.error());
    return result;
  }
  if (!record->contains(profile.id)) {
    (*record)[profile.id] = OwnFoldersNow(profile, files);
    if (!WriteStartRecord(user_data, *record)) {
      result.message = "write " + platform::Utf8FromPath(user_data / kMigrationStartFile);
      return result;
    }
  }

  Migration migration(user_data, std::move(*record), profile, keep,
                      UnusedBackupFolder(store, profile), result);
  for (const FolderMove& move : FoldersToMove(files)) {
    if (!migration.MigrateFolder(move)) return result;
  }
  for (const Path& unlocks : files.achievements) {
    if (!migration.MigrateUnlocks(unlocks)) return result;
  }
  result.ok = migration.WriteRecord(user_data / kMigrationRecordFile, !note.empty());
  // Only a courtesy: the migration stands without it. The record says that it is due, so that a
  // note cut short is written at the next start.
  if (result.ok && !note.empty()) (void)WriteMigrationNote(user_data, note);
  return result;
}

bool WriteMigrationNote(const Path& user_data, std::string_view note) {
  return WriteFileAtomic(user_data / kMigrationNoteFile,
                         fmt::format("{}{}", common::kByteOrderMark, note));
}

std::optional<Path> MissingMigrationNote(const Path& user_data) {
  const auto record = ReadTomlFile(user_data / kMigrationRecordFile);
  if (!record || !record->get_as<bool>("note") || !**record->get_as<bool>("note")) {
    return std::nullopt;
  }
  const auto note = platform::Stat(user_data / kMigrationNoteFile);
  if (note || !platform::IsMissing(note.error())) return std::nullopt;
  return platform::PathFromUtf8(TextOr(*record, "folder"));
}

namespace {

// Where WriteFileAtomic writes `file` before it takes the file's name.
Path UnfinishedWrite(Path file) {
  return file += platform::PathFromUtf8(common::kReplacementSuffix);
}

void RemoveUnfinishedWrite(const Path& file) {
  (void)platform::Remove(UnfinishedWrite(file));
}

// A profile whose creation was cut short goes, when its unfinished file was all that it held.
void RemoveUnfinishedProfile(const Path& folder) {
  RemoveUnfinishedWrite(folder / kProfileFile);
  (void)platform::Remove(folder);  // Only an empty folder.
}

// A game's copy of saves under its staging name, whether or not the game's folder is there: a first
// copy into the profile has none beside it. The installation keeps its own saves either way.
bool IsSavesStagingFolder(const Path& name) {
  const std::string text = platform::Utf8FromPath(name);
  return text.ends_with(kStagingSuffix) &&
         IsTitleIdFolderName(platform::PathFromUtf8(
             std::string_view(text).substr(0, text.size() - kStagingSuffix.size())));
}

void RemoveProfileLeftovers(const Path& folder) {
  RemoveUnfinishedWrite(folder / kProfileFile);
  for (const platform::FolderEntry& entry :
       platform::ListFolder(folder / kSavesFolder).value_or({})) {
    if (IsSavesStagingFolder(entry.name)) {
      (void)platform::RemoveTree(folder / kSavesFolder / entry.name);
    }
  }
  for (const platform::FolderEntry& title : platform::ListFolder(folder).value_or({})) {
    if (IsTitleIdFolderName(title.name)) {
      (void)platform::RemoveTree(MigrationStagingFolder(folder / title.name / kSettingsFolder));
    }
  }
}

// A profile's folder that a deletion was trying to rename when it was killed goes back.
bool PutBackTrialRename(const Path& profiles, const Path& name) {
  const std::string text = platform::Utf8FromPath(name);
  if (!text.ends_with(platform::kRecyclingTrialSuffix)) return false;
  const Path own = profiles / platform::PathFromUtf8(std::string_view(text).substr(
                                  0, text.size() - platform::kRecyclingTrialSuffix.size()));
  const auto there = platform::Stat(own, platform::Links::kDoNotFollow);
  return !there && platform::IsMissing(there.error()) && !platform::Rename(profiles / name, own);
}

}  // namespace

bool RemoveLeftovers(const ProfileStore& store, const Path& user_data) {
  if (!user_data.empty()) {
    for (const std::string_view file :
         {kMigrationRecordFile, kMigrationNoteFile, kMigrationStartFile}) {
      RemoveUnfinishedWrite(user_data / file);
    }
  }
  if (!store.IsWritable()) return false;
  RemoveUnfinishedWrite(store.root / kStoreFile);
  const Path profiles = store.root / "profiles";
  bool put_back = false;
  for (const platform::FolderEntry& entry : platform::ListFolder(profiles).value_or({})) {
    if (entry.kind != platform::FileKind::kFolder) continue;
    if (PutBackTrialRename(profiles, entry.name)) {
      put_back = true;
      continue;
    }
    const Path folder = profiles / entry.name;
    if (platform::Exists(UnfinishedWrite(folder / kProfileFile)) &&
        !platform::Exists(folder / kProfileFile)) {
      RemoveUnfinishedProfile(folder);
    } else {
      RemoveProfileLeftovers(folder);
    }
  }
  return put_back;
}

Path MigrationStagingFolder(const Path& target) {
  return Path(target) += platform::PathFromUtf8(kStagingSuffix);
}

}  // namespace profile_store
