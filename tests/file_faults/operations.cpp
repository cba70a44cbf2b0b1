/*
 * Defines the changes to files that the fault tests break off at one step after another. For each,
 * `prepare` lays out the old state in a folder, `run` makes one change and tells whether it was
 * reported as done, `restart` does what the program's next start would, and `judge` reads the
 * folder back as kOld, kNew or a text that says what is wrong. The functions share nothing but the
 * folder and the argument that `prepare` returns, because `run` may take place in a child process.
 * Faults are armed after `prepare` and `open`, and disarmed before `restart` and `judge`.
 */
#include "tests/file_faults/operations.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <stdexcept>

#include "common/identity.h"
#include "launcher/base/folders.h"
#include "launcher/disc/iso_extraction.h"
#include "launcher/dlc/choices.h"
#include "launcher/dlc/folders.h"
#include "launcher/dlc/installed.h"
#include "launcher/dlc/library.h"
#include "launcher/mods/add_pack.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/pack_preparation.h"
#include "launcher/mods/remove_pack.h"
#include "launcher/options/launcher_options.h"
#include "launcher/updates/http_client.h"
#include "launcher/updates/updater.h"
#include "platform/process.h"
#include "src/profile_store/achievements.h"
#include "src/profile_store/installation.h"
#include "src/profile_store/migration.h"
#include "src/profile_store/playtime.h"
#include "src/profile_store/profile_store.h"
#include "standin/authoring/disc/disc_writer.h"
#include "standin/authoring/package/package_writer.h"
#include "standin/runtime/system/achievement_files.h"
#include "tests/launcher/mods/patch_fixture.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/wait.h"
#include "tests/support/zip_writer.h"

namespace test {
namespace {

using platform::Path;
using Tree = std::map<std::string, std::string>;

constexpr std::string_view kWriter = "test";

// A folder that is not there gives an empty tree, so that a judge can look at folders which a
// broken-off operation never made. Comparing two trees compares both the names and the contents of
// the files.
Tree TreeOf(const Path& folder) {
  return platform::IsFolder(folder) ? ReadTree(folder) : Tree{};
}

std::string Describe(const Tree& tree) {
  std::string text;
  for (const auto& [name, contents] : tree) text += fmt::format("[{}: {}] ", name, contents);
  return text.empty() ? "nothing" : text;
}

std::string TextOf(const Path& file) {
  return platform::ReadFileText(file).value_or("(missing)");
}

// What the test itself lays out must not fail.
void Require(bool done, std::string_view what) {
  // Throwing ends the test at once. If it went on, a folder that was laid out wrongly would be
  // judged as if the fault had left it so.
  if (!done) throw std::runtime_error(fmt::format("cannot prepare: {}", what));
}

// Options
// ------------------------------------------------------------------------------------------

launcher::Machine TestMachine() {
  // A made-up machine, the same for every Load here, so that the options do not depend on the
  // screens and the graphics of the computer that runs the tests.
  launcher::Machine machine;
  platform::MonitorInfo& monitor = machine.monitors.emplace_back();
  monitor.size = monitor.work_area = {1920, 1080};
  monitor.modes = {{1920, 1080}, {1280, 720}};
  machine.vulkan_available = true;
  return machine;
}

// Not the default volume, so that options taken for the defaults show.
constexpr int kPlayersVolume = 70;

// The whole text that the options file should have. It starts from the defaults, by loading from a
// folder that does not exist, and sets the two options that the operation deals with.
std::string OptionsText(const Path& folder, bool vsync) {
  launcher::LauncherOptions options =
      launcher::LauncherOptions::Load(folder / "nothing here", TestMachine());
  options.audio_volume = kPlayersVolume;
  options.vsync = vsync;
  return options.ToFileText();
}

// Saves the player's volume, then loads the options and switches vsync off. If `run` took a failed
// read for a first start, it would save the default volume with vsync off. That text matches
// neither state, because the judge compares the file as a whole and not just vsync.
const FileOperation kSaveOptions = {
    .name = "SaveOptions",
    .prepare =
        [](const Path& folder) {
          launcher::LauncherOptions options =
              launcher::LauncherOptions::Load(folder, TestMachine());
          options.audio_volume = kPlayersVolume;
          Require(options.Save(), "options");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          launcher::LauncherOptions options =
              launcher::LauncherOptions::Load(folder, TestMachine());
          options.vsync = false;
          return options.Save();
        },
    .judge =
        [](const Path& folder) {
          const std::string text = TextOf(folder / "halvorn_options.toml");
          if (text == OptionsText(folder, true)) return std::string(kOld);
          if (text == OptionsText(folder, false)) return std::string(kNew);
          return "the options file holds " + text;
        },
};

// Profiles
// -----------------------------------------------------------------------------------------

profile_store::ProfileStore OpenStore(const Path& folder) {
  // Both variables point into the test's folder, which keeps the player's own profiles out of it.
  // They are set at every opening, since each step has a new folder, and the store is read again
  // each time so that a judge sees what is on disk.
  platform::SetEnvironment("TREVIK_RECOMPS_DIR", platform::Utf8FromPath(folder / "store"));
  platform::SetEnvironment("XDG_DATA_HOME", platform::Utf8FromPath(folder / "data"));
  return profile_store::ReadProfileStore();
}

// The store is opened anew for each profile, as separate visits would. The one created last
// becomes the current one: after "Ann" and "Bea" it is Bea, which the operations below count on.
void CreateProfiles(const Path& folder, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    profile_store::ProfileStore store = OpenStore(folder);
    Require(store.CreateProfile(name, "fox", 0, kWriter), "a profile");
  }
}

// Null when a failed read left it out.
const profile_store::StoredProfile* Named(const profile_store::ProfileStore& store,
                                          std::string_view name) {
  // The pointer goes into `store.profiles`, so the store must outlive it and must not lose or gain
  // profiles while it is in use.
  const auto found = std::ranges::find(store.profiles, name, &profile_store::StoredProfile::name);
  return found == store.profiles.end() ? nullptr : &*found;
}

// The names of the readable profiles, in order, with the current one's last.
std::string ProfileNames(const Path& folder) {
  const profile_store::ProfileStore store = OpenStore(folder);
  std::vector<std::string> names;
  for (const auto& profile : store.profiles) names.push_back(profile.name);
  // The order in which the store lists its profiles is no part of the state, so it is evened out
  // before texts are compared.
  std::ranges::sort(names);
  const auto* current = store.CurrentProfile();
  return fmt::format("{}, current {}", fmt::join(names, " "), current ? current->name : "none");
}

// Compares texts such as "Ann Bea, current Bea". There can be several old states, because an
// operation of several steps may stop between them and still leave something the player can go on
// with. Such a state passes only when the operation did not report success.
std::string JudgeProfiles(const Path& folder, std::initializer_list<std::string_view> old_states,
                          std::string_view new_state) {
  const std::string names = ProfileNames(folder);
  if (names == new_state) return std::string(kNew);
  if (std::ranges::find(old_states, names) != old_states.end()) return std::string(kOld);
  return "the profiles are " + names;
}

// Adds Bea beside Ann and makes her current. These are separate steps, so a fault between them
// leaves both profiles with Ann still current.
const FileOperation kCreateProfile = {
    .name = "CreateProfile",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann"});
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return OpenStore(folder).CreateProfile("Bea", "fox", 1, kWriter) != nullptr;
        },
    // A profile whose folder was made and written, but not yet made current, stays: the player
    // sees it in the list.
    .judge =
        [](const Path& folder) {
          return JudgeProfiles(folder, {"Ann, current Ann", "Ann Bea, current Ann"},
                               "Ann Bea, current Bea");
        },
};

// Deletes the current profile, the harder case: Bea has to go and Ann has to take her place as the
// current one. A state with Bea gone and nobody current is neither old nor new.
const FileOperation kDeleteProfile = {
    .name = "DeleteProfile",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann", "Bea"});
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          profile_store::ProfileStore store = OpenStore(folder);
          const auto* bea = Named(store, "Bea");
          // Without Bea in the list nothing is deleted and the run counts as failed. Her id is
          // copied first, because `bea` points into the store that is about to change.
          return bea && store.DeleteProfile(std::string(bea->id), kWriter, nullptr);
        },
    .restart =
        [](const Path& folder) { (void)profile_store::RemoveLeftovers(OpenStore(folder), {}); },
    .judge =
        [](const Path& folder) {
          return JudgeProfiles(folder, {"Ann Bea, current Bea"}, "Ann, current Ann");
        },
};

// Writes the profile under another name; false when a failed read left it out.
bool Rename(const profile_store::ProfileStore& store, const profile_store::StoredProfile* profile,
            std::string_view name) {
  if (!profile) return false;
  // A copy is changed, so the store in memory keeps the old name whether or not the writing
  // succeeds.
  profile_store::StoredProfile renamed = *profile;
  renamed.name = name;
  return profile_store::WriteProfile(store, renamed);
}

// Renames the only profile, which is also the current one. In the new state the current profile is
// Ana, so the choice has to survive the change of name.
const FileOperation kEditProfile = {
    .name = "EditProfile",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann"});
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          const profile_store::ProfileStore store = OpenStore(folder);
          return Rename(store, Named(store, "Ann"), "Ana");
        },
    .judge =
        [](const Path& folder) {
          return JudgeProfiles(folder, {"Ann, current Ann"}, "Ana, current Ana");
        },
};

// What the pages do to "the current profile": another profile must never take its place.
const FileOperation kEditCurrentProfile = {
    .name = "EditCurrentProfile",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann", "Bea"});
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          const profile_store::ProfileStore store = OpenStore(folder);
          // If Bea could not be read and Ann were taken for the current profile, Ann would be
          // renamed instead. The names would then be "Ann"-less, "Bea Bee", which is neither of
          // the judge's states. Without a current profile, Rename reports failure.
          return Rename(store, store.CurrentProfile(), "Bee");
        },
    .judge =
        [](const Path& folder) {
          return JudgeProfiles(folder, {"Ann Bea, current Bea"}, "Ann Bee, current Bee");
        },
};

constexpr int64_t kFirstPlay = 1'700'000'000;

// Returns a copy of the path, since the store it comes from ends with this call. The path is empty
// when a failed read left Ann out.
Path AnnsFolder(const Path& folder) {
  const profile_store::ProfileStore store = OpenStore(folder);
  const auto* ann = Named(store, "Ann");
  return ann ? ann->folder : Path();
}

// Adds a second session to a play time that already has one. The first lasts 60 seconds and the
// second 1030 - 1000 = 30, so the file goes from 60 seconds in 1 session to 90 in 2. A result of
// 30 in 1 would mean that an unreadable file was taken for an empty one.
const FileOperation kWritePlaytime = {
    .name = "WritePlaytime",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann"});
          Require(profile_store::WritePlaytime(AnnsFolder(folder), common::kTitleId, kFirstPlay,
                                               kFirstPlay + 60, true),
                  "play time");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return profile_store::WritePlaytime(AnnsFolder(folder), common::kTitleId,
                                              kFirstPlay + 1000, kFirstPlay + 1030, true);
        },
    .judge =
        [](const Path& folder) {
          const profile_store::Playtime time = profile_store::ReadPlaytime(
              profile_store::PlaytimePath(AnnsFolder(folder), common::kTitleId));
          if (time.seconds == 60 && time.sessions == 1) return std::string(kOld);
          if (time.seconds == 90 && time.sessions == 2) return std::string(kNew);
          return fmt::format("{} seconds in {} sessions", time.seconds, time.sessions);
        },
};

// The game's unlocks
// -------------------------------------------------------------------------------

constexpr std::string_view kUnlocks = "achievements/4856000A.toml";

using Unlocks = std::map<uint32_t, uint64_t>;

// The stand-in runtime records each unlock in the profile's file as it happens.
const FileOperation kRecordUnlock = {
    .name = "RecordUnlock",
    .prepare =
        [](const Path& folder) {
          // RecordUnlock returns an error, which is false when all went well; hence the negation
          // here and in `run`.
          Require(!qor::system::RecordUnlock(folder / kUnlocks, 7, 300), "an unlock");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return !qor::system::RecordUnlock(folder / kUnlocks, 12, 900);
        },
    .judge =
        [](const Path& folder) {
          const Unlocks unlocks = qor::system::ReadUnlocks(folder / kUnlocks);
          // The new state needs both unlocks. A file with just 12 would mean that the first unlock
          // was lost when the second was written over a file that could not be read.
          if (unlocks == Unlocks{{7, 300}}) return std::string(kOld);
          if (unlocks == Unlocks{{7, 300}, {12, 900}}) return std::string(kNew);
          return "the unlocks file holds " + TextOf(folder / kUnlocks);
        },
};

// Save migration
// -----------------------------------------------------------------------------------

constexpr std::string_view kSaves = "B13EBABEBABEBABE/4856000A/slot";

// Writes unlocks in the form of the game's file, one table for each id, so that {7, 300} becomes
// the table "unlocked.7" with a filetime of 300.
std::string UnlockFile(std::initializer_list<std::pair<int, int>> unlocks) {
  std::string text;
  for (const auto& [id, time] : unlocks)
    text += fmt::format("[unlocked.{}]\nfiletime = {}\n", id, time);
  return text;
}

// What is laid out in the user data folder, one of each kind that the migration handles: saves,
// settings and unlocks. It is also what must still be there afterwards, whatever step failed,
// since the migration copies and does not move.
const Tree kInstallation = {
    {std::string(kSaves) + "/band.sav", "installed band"},
    {std::string(kSaves) + "/song.sav", "installed song"},
    {"4856000A/profile/User/options.bin", "installed options"},
    {std::string(kUnlocks), UnlockFile({{7, 300}, {12, 900}})},
};

// The profile's own save, which the installation's replaces, is kept in a backup folder.
bool ProfileSaveIsKept(const Path& folder, const Path& profile) {
  // Looks in the profile first, where the save is until it is replaced, and then through the
  // backups, whose folder names are not known here.
  const Path save = platform::PathFromUtf8(std::string(kSaves) + "/band.sav");
  if (TextOf(profile / save) == "profile band") return true;
  const Path backups = folder / "store" / "backups";
  for (const auto& backup : platform::ListFolder(backups).value_or({})) {
    if (TextOf(backups / backup.name / save) == "profile band") return true;
  }
  return false;
}

// Checks first what must hold in every state: the installation is untouched, the profile's own
// save is somewhere, and its unlocks are whole. Only then does it ask whether the migration is on
// record, and if so, whether everything was in fact copied.
std::string JudgeMigration(const Path& folder) {
  const Path user_data = folder / "userdata";
  Tree installation = TreeOf(user_data);
  installation.erase("profile_migration.toml");
  installation.erase("profile_migration_start.toml");
  installation.erase("SAVES MOVED.txt");
  // The migration's own notes and the temporary files of writes that were broken off may lie in
  // the folder; anything else that differs from what was laid out is damage.
  std::erase_if(installation, [](const auto& entry) { return entry.first.ends_with(".tmp"); });
  if (installation != kInstallation) return "the installation holds " + Describe(installation);

  const profile_store::ProfileStore store = OpenStore(folder);
  const Path profile = AnnsFolder(folder);
  if (!ProfileSaveIsKept(folder, profile)) return "the profile's own save is gone";
  const profile_store::UnlockState unlocks = profile_store::ReadUnlockState(profile / kUnlocks);
  const profile_store::UnlockState merged = {{7, 300}, {12, 900}};
  // The profile starts with unlock 7 at 500 and the installation has 7 at 300 and 12 at 900.
  // Merged, 7 keeps the earlier time, 300, and 12 is added. The profile's own {7, 500} is also
  // whole, as the merge may not have been reached.
  if (unlocks != merged && unlocks != profile_store::UnlockState{{7, 500}}) {
    return "the profile's unlocks are neither its own nor merged";
  }
  // The record is what makes a migration count as done. Without it the state is old, however many
  // files have been copied by then.
  if (!profile_store::ReadMigrationRecord(user_data, store)) return std::string(kOld);

  // The tree is read from inside the first folder of kSaves, so its names begin with the second.
  const Tree copied = TreeOf(profile / "B13EBABEBABEBABE");
  const Tree expected_saves = {{"4856000A/slot/band.sav", "installed band"},
                               {"4856000A/slot/song.sav", "installed song"}};
  if (copied != expected_saves) return "migrated, with the profile's saves " + Describe(copied);
  // The settings change their place on the way: the installation has them under profile/User, a
  // profile directly under profile.
  if (TextOf(profile / "4856000A/profile/options.bin") != "installed options") {
    return "migrated without the settings";
  }
  return unlocks == merged ? std::string(kNew) : "migrated without the merged unlocks";
}

// Sets up conflicts on purpose: Ann has a band.sav and an unlock 7 of her own, as the installation
// does. With kKeepInstallation the installation's save wins and hers must go to a backup, while
// the unlocks are merged.
const FileOperation kMigrateSaves = {
    .name = "MigrateSaves",
    .prepare =
        [](const Path& folder) {
          CreateProfiles(folder, {"Ann"});
          const Path profile = AnnsFolder(folder);
          WriteFile(profile / kSaves / "band.sav", "profile band");
          WriteFile(profile / kUnlocks, UnlockFile({{7, 500}}));
          for (const auto& [name, contents] : kInstallation) {
            WriteFile(folder / "userdata" / name, contents);
          }
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          const profile_store::ProfileStore store = OpenStore(folder);
          const Path user_data = folder / "userdata";
          const auto* ann = Named(store, "Ann");
          return ann && profile_store::MigrateInstallation(
                            user_data, profile_store::FindInstallationFiles(user_data), *ann,
                            profile_store::MigrationKeep::kKeepInstallation, store, "moved")
                            .ok;
        },
    .judge = JudgeMigration,
};

// Disc extraction
// ----------------------------------------------------------------------------------

const Tree kDiscFiles = {
    {"DEFAULT.XEX", "XEX2"}, {"a/b/c.bin", "cee"}, {"empty", ""}, {"zoo", "last"}};

// Extracts a small image with a file in nested folders, an empty file and an empty folder. A
// listing that fails counts as a reported failure, before anything is extracted.
const FileOperation kExtractDisc = {
    .name = "ExtractDisc",
    .prepare =
        [](const Path& folder) {
          authoring::DiscWriter disc;
          for (const auto& [path, contents] : kDiscFiles) disc.AddText(path, contents);
          disc.AddFolder("nothing here");
          Require(!disc.WriteImage(folder / "game.iso"), "the disc image");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          launcher::XdvdfsListing listing;
          if (launcher::XdvdfsImage::List(folder / "game.iso", listing) !=
              launcher::XdvdfsImage::ListResult::kListed) {
            return false;
          }
          const auto status = launcher::ExtractIsoWorker(folder / "game.iso", listing,
                                                         folder / "assets", {}, [](const auto&) {});
          return status.state == launcher::IsoExtractionStatus::State::kDone;
        },
    // Files are whole under their own names, and the executable, which tells that the game is
    // installed, comes last.
    .judge =
        [](const Path& folder) {
          // Files still being written end in ".part" and may be left by a fault, so they are set
          // aside while the others are compared.
          Tree found = TreeOf(folder / "assets");
          std::erase_if(found, [](const auto& entry) { return entry.first.ends_with(".part"); });
          for (const auto& [name, contents] : found) {
            // A file under its own name must be known and complete, even when the extraction as a
            // whole was not.
            const auto expected = kDiscFiles.find(name);
            if (expected == kDiscFiles.end() || expected->second != contents) {
              return fmt::format("{} holds {}", name, contents);
            }
          }
          // Without the executable the state is old: a folder with a/b/c.bin and zoo but no
          // DEFAULT.XEX is an extraction that can be started again. With it, every file must be
          // there.
          if (!found.contains("DEFAULT.XEX")) return std::string(kOld);
          if (found != kDiscFiles) return "the executable is there without " + Describe(found);
          // Counts the tree again with the ".part" files in it. A finished extraction must not
          // leave any, so the two sizes have to be equal.
          return std::string(TreeOf(folder / "assets").size() == found.size() ? kNew
                                                                              : "a .part file");
        },
};

// Mod packs
// ----------------------------------------------------------------------------------------

Path ModsOf(const Path& folder) {
  return folder / "userdata" / "Mods";
}

std::string Manifest(const std::string& id, const std::string& version) {
  return fmt::format("format = 1\nid = \"{}\"\nversion = \"{}\"\ntitle_id = \"{}\"\n", id, version,
                     common::kTitleIdText);
}

Tree PackFiles(const std::string& id, const std::string& version) {
  return {{"mod.toml", Manifest(id, version)},
          {"files/about/version.txt", id + " " + version},
          {"files/" + version + ".bin", version + " only"}};
}

launcher::ModPacks ReadPacks(const Path& folder) {
  return launcher::ReadModPacks(ModsOf(folder), folder / "assets");
}

// Lays out version 1 of each pack and then switches on every pack in the folder, including those
// that were there before the call. A pack that should start off has to be written after it.
void InstallPacks(const Path& folder, std::initializer_list<std::string> ids) {
  for (const std::string& id : ids) {
    for (const auto& [name, contents] : PackFiles(id, "1")) {
      WriteFile(ModsOf(folder) / id / name, contents);
    }
  }
  launcher::ModPacks packs = ReadPacks(folder);
  for (size_t i = 0; i < packs.packs.size(); ++i) {
    Require(launcher::SetModPackOn(packs, i, true), "a pack on");
  }
}

// "old" or "new" by the version of the pack, or what is wrong with it; "gone" without it.
std::string PackVersion(const launcher::ModPacks& packs, const Path& folder,
                        const std::string& id) {
  // The checks go from worst to best: a missing pack, then files that match neither version, then
  // a pack that is off. An answer of "demo is off" therefore also says that the files are whole,
  // which the judges for adding and removing rely on.
  const auto pack = std::ranges::find(packs.packs, id, &launcher::ModPack::folder);
  if (pack == packs.packs.end()) return "gone";
  const Tree files = TreeOf(ModsOf(folder) / id);
  const bool is_new = files == PackFiles(id, "2");
  if (!is_new && files != PackFiles(id, "1")) return id + " holds " + Describe(files);
  if (!pack->is_on) return id + " is off";
  return std::string(is_new ? kNew : kOld);
}

// The state of pack `id`, as PackVersion gives it, beside a pack "kept" that must stay as it was.
std::string PackBesideKept(const Path& folder, const std::string& id) {
  const launcher::ModPacks packs = ReadPacks(folder);
  // The other pack is looked at first, since a change to one pack must not touch another, neither
  // its files nor whether it is on.
  if (const std::string kept = PackVersion(packs, folder, "kept"); kept != kOld) {
    return "kept: " + kept;
  }
  return PackVersion(packs, folder, id);
}

Path PackZip(const Path& folder, const std::string& id, const std::string& version) {
  // The files lie in a folder "Pack/" inside the zip, as in many downloads. PackVersion expects
  // them directly in the folder named by the id, so a pack added with the extra folder shows as
  // wrong.
  std::vector<ZipFixtureEntry> entries = {{.name = "Pack/", .method = 0}};
  for (const auto& [name, contents] : PackFiles(id, version)) {
    entries.push_back({.name = "Pack/" + name, .data = contents});
  }
  const Path zip = folder / (id + ".zip");
  WriteFile(zip, MakeZip(entries));
  return zip;
}

// A new pack starts off.
const FileOperation kAddPack = {
    .name = "AddPack",
    .prepare =
        [](const Path& folder) {
          // "kept" is installed and on, while "fresh" exists only as a zip beside the Mods folder.
          // `run` passes false because there is nothing to replace.
          InstallPacks(folder, {"kept"});
          PackZip(folder, "fresh", "1");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return launcher::AddModPackTask(ModsOf(folder), folder / "fresh.zip", false).status ==
                 launcher::ModPackAdd::kAdded;
        },
    .restart = [](const Path& folder) { (void)ReadPacks(folder); },
    .judge =
        [](const Path& folder) {
          const std::string fresh = PackBesideKept(folder, "fresh");
          if (fresh == "gone") return std::string(kOld);
          if (fresh == "fresh is off") return std::string(kNew);
          // PackVersion's kOld and kNew mean a pack that is on, in version 1 or 2. They must not
          // be passed on as this operation's own old and new: a fresh pack that came out switched
          // on would pass for the old state.
          return fresh == kOld || fresh == kNew ? "fresh is on" : fresh;
        },
};

// Puts version 2 in the place of version 1, which is on. PackVersion's answers fit here as they
// are: the pack has to be whole in one version and still on, so "gone" and "demo is off" both
// count as damage.
const FileOperation kReplacePack = {
    .name = "ReplacePack",
    .prepare =
        [](const Path& folder) {
          InstallPacks(folder, {"demo"});
          PackZip(folder, "demo", "2");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return launcher::AddModPackTask(ModsOf(folder), folder / "demo.zip", true).status ==
                 launcher::ModPackAdd::kReplaced;
        },
    .restart = [](const Path& folder) { (void)ReadPacks(folder); },
    .judge = [](const Path& folder) { return PackVersion(ReadPacks(folder), folder, "demo"); },
};

// Removes one of two packs that are on. Success is that the pack is gone, while "kept" must stay
// whole and on.
const FileOperation kRemovePack = {
    .name = "RemovePack",
    .prepare =
        [](const Path& folder) {
          InstallPacks(folder, {"doomed", "kept"});
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          launcher::ModPacks packs = ReadPacks(folder);
          return launcher::RemoveModPack(packs, "doomed").status ==
                 launcher::ModPackRemoval::kDeleted;
        },
    .judge =
        [](const Path& folder) {
          const std::string doomed = PackBesideKept(folder, "doomed");
          if (doomed == "gone") return std::string(kNew);
          // The list of packs that are on is written first: a pack in place that is off is whole.
          return doomed == "doomed is off" ? std::string(kOld) : doomed;
        },
};

// A pack of patches, made from the game's file: its files are only in use while prepared.txt
// says they are made.
void InstallPatchPack(const Path& folder) {
  // The file that the patch applies to has to be in place before the preparation starts, as the
  // patched file is made from it.
  WriteFile(folder / "assets" / "songs" / "intro.bin", launcher::kBase);
  const Path pack = ModsOf(folder) / "patched";
  WriteFile(pack / "mod.toml", Manifest("patched", "1"));
  WriteFile(pack / "patches" / "songs" / "intro.bin.delta",
            launcher::PatchHeader() + launcher::GoodOperations());
  launcher::ModPackPreparation preparation;
  preparation.Start(ModsOf(folder), folder / "assets", "patched");
  // The preparation goes on in the background, so its state is asked for until it is no longer
  // running. That can also be a failure, which is why kDone is checked separately after the wait.
  const auto ended = [&] {
    return preparation.Status().state != launcher::ModPackPreparationStatus::kRunning;
  };
  Require(
      Eventually(ended) && preparation.Status().state == launcher::ModPackPreparationStatus::kDone,
      "a prepared pack");
}

// The Mods page reads the packs when it opens, and the player switches one on. Every pack that
// was on stays on, whatever could not be read.
const FileOperation kSwitchPack = {
    .name = "SwitchPack",
    .prepare =
        [](const Path& folder) {
          // The order matters. InstallPacks switches on what it finds, so "patched", laid out
          // before it, ends up on together with "kept", while "fresh", written after it, stays off
          // for `run` to switch on.
          InstallPatchPack(folder);
          InstallPacks(folder, {"kept"});
          for (const auto& [name, contents] : PackFiles("fresh", "1")) {
            WriteFile(ModsOf(folder) / "fresh" / name, contents);
          }
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          launcher::ModPacks packs = ReadPacks(folder);
          const auto fresh = std::ranges::find(packs.packs, "fresh", &launcher::ModPack::folder);
          // SetModPackOn takes the pack's place in the list, which holds only for the `packs` it
          // was found in. If a failed read left the pack out, the run counts as failed.
          return fresh != packs.packs.end() &&
                 launcher::SetModPackOn(packs, fresh - packs.packs.begin(), true);
        },
    .judge =
        [](const Path& folder) {
          const std::string list = TextOf(ModsOf(folder) / launcher::kEnabledListName);
          // Skips the first line of the file and compares the rest in full, order included. In a
          // text without a line break, such as "(missing)", find gives npos, and npos + 1 wraps
          // round to 0, so the whole text is compared and reported.
          const std::string_view names = std::string_view(list).substr(list.find('\n') + 1);
          if (names == "kept\npatched\n") return std::string(kOld);
          if (names == "fresh\nkept\npatched\n") return std::string(kNew);
          return "enabled.txt holds " + list;
        },
};

// DLC lists
// ----------------------------------------------------------------------------------------

Path GameOf(const Path& folder) {
  return folder / "game";
}

// The launcher chooses its user data folder once, when it starts.
void ChooseUserData(const Path& folder) {
  (void)launcher::ResolveUserDataFolder(GameOf(folder));
}

const FileOperation kSwitchLibraryDlc = {
    .name = "SwitchLibraryDlc",
    .open = ChooseUserData,
    .prepare =
        [](const Path& folder) {
          // `prepare` runs before `open` does, and it already needs the chosen folder for the
          // files it writes. `open` does the same for the child process, which never calls
          // `prepare`.
          ChooseUserData(folder);
          for (const char* name : {"Pack 1", "Pack 2"}) {
            WriteFile(folder / "dlc" / "Songs" / name,
                      authoring::WritePackage({.files = {{"ADL1.PAK.XEN", "song"}}}));
          }
          Require(!launcher::SaveDlcLibraryFolder(GameOf(folder), folder / "dlc"), "DLC folder");
          // Reading the library also brings the game's list up to date, so `run` starts from a
          // list that names both packages.
          Require(static_cast<bool>(launcher::ReadDlcLibrary(GameOf(folder))), "DLC library");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          auto library = launcher::ReadDlcLibrary(GameOf(folder));
          if (!library) return false;
          // The library names its packages by their path below the DLC folder, with a backslash
          // between the parts on every platform. The same text is the key in the judge's
          // `off_keys`.
          const auto first = std::ranges::find(library->packages, "Songs\\Pack 1",
                                               &launcher::DlcLibraryPackage::relative_path);
          if (first == library->packages.end()) return false;
          const size_t index = first - library->packages.begin();
          // A span over the one index: only Pack 1 is switched off. The result is an error, so it
          // is negated.
          return !launcher::SetDlcPackagesOn(GameOf(folder), *library, {&index, 1}, false);
        },
    // The DLC page reads the library when it opens, and brings the game's list up to date.
    .restart = [](const Path& folder) { (void)launcher::ReadDlcLibrary(GameOf(folder)); },
    .judge =
        [](const Path& folder) {
          const auto choices = launcher::ReadDlcLibraryFile(GameOf(folder));
          if (!choices) return std::string("dlc_library.txt cannot be read");
          const std::string list = TextOf(launcher::ContentPackagesFile(GameOf(folder)));
          const bool listed = list.find("Pack 1") != std::string::npos;
          const bool second = list.find("Pack 2") != std::string::npos;
          const bool off = choices->off_keys.contains("Songs\\Pack 1");
          if (!second) return "the game's list lost Pack 2: " + list;
          // The player's choice and the game's list are two files that must agree after the
          // restart: on and listed is old, off and not listed is new. Off but still listed means
          // that the game would load what the player turned off. Pack 2 must be listed in every
          // case.
          if (!off && listed) return std::string(kOld);
          if (off && !listed) return std::string(kNew);
          return fmt::format("Pack 1 is {} but {} the game's list", off ? "off" : "on",
                             listed ? "in" : "not in");
        },
};

// Turns on a package that starts in the folder for disabled ones. Two things have to change, the
// place of the package and the list of what the player turned on, and a fault can fall between
// them.
const FileOperation kSwitchInstalledDlc = {
    .name = "SwitchInstalledDlc",
    .open = ChooseUserData,
    .prepare =
        [](const Path& folder) {
          ChooseUserData(folder);
          WriteFile(launcher::DisabledDlcFolder(GameOf(folder)) / "other" / "data", "other data");
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          return !launcher::SetInstalledDlcOn(GameOf(folder), "other", true);
        },
    // The DLC page lists what is installed when it opens, and turns off a package of another game
    // that the player has not turned on.
    .restart = [](const Path& folder) { (void)launcher::ListInstalledDlc(GameOf(folder)); },
    .judge =
        [](const Path& folder) {
          const Path game = GameOf(folder);
          const std::string on = TextOf(launcher::ContentFolder(game) / "other" / "data");
          const std::string off = TextOf(launcher::DisabledDlcFolder(game) / "other" / "data");
          const bool wanted = TextOf(launcher::TurnedOnListFile(game)).find("other") == 0;
          // The package must be whole in exactly one of the two folders. Being on counts as new
          // only with the player's choice on the list, because without it the next listing would
          // turn the package off again.
          if (on == "other data" && off == "(missing)") {
            return wanted ? std::string(kNew) : "on without the player's word";
          }
          // The list does not matter here: a choice that was written while the package has not
          // moved leaves it whole and off, as before.
          if (off == "other data" && on == "(missing)") return std::string(kOld);
          return fmt::format("the package is on: {}, off: {}", on, off);
        },
};

// Two files, one of them in a folder of its own, so that a copy deleted only in part differs both
// from the whole and from nothing.
const Tree kInstalledCopy = {{"adl1.pak.xen", "song"}, {"songs/b.bin", "bee"}};

// The DLC page deletes an installed copy; it lists what is installed when it opens.
const FileOperation kDeleteInstalledDlc = {
    .name = "DeleteInstalledDlc",
    .open = ChooseUserData,
    .prepare =
        [](const Path& folder) {
          ChooseUserData(folder);
          for (const auto& [name, contents] : kInstalledCopy) {
            WriteFile(launcher::ContentFolder(GameOf(folder)) / "copy" / name, contents);
          }
          return std::string();
        },
    .run = [](const Path& folder,
              const std::string&) { return !launcher::DeleteInstalledDlc(GameOf(folder), "copy"); },
    .restart = [](const Path& folder) { (void)launcher::ListInstalledDlc(GameOf(folder)); },
    .judge =
        [](const Path& folder) {
          const Path game = GameOf(folder);
          const Tree copy = TreeOf(launcher::ContentFolder(game) / "copy");
          const Tree aside = TreeOf(launcher::DeletedDlcFolder(game));
          // The listing in `restart` has to finish a deletion that was broken off, so nothing may
          // be left in the folder for deleted packages, in the old state or in the new.
          if (!aside.empty()) return "left to delete: " + Describe(aside);
          if (copy == kInstalledCopy) return std::string(kOld);
          // TreeOf is empty for a missing folder and may be for one without files, so the folder
          // itself is asked for as well. An empty "copy" folder that stayed behind is not a
          // finished deletion.
          if (copy.empty() && !platform::Exists(launcher::ContentFolder(game) / "copy")) {
            return std::string(kNew);
          }
          return "the game sees a part of the copy: " + Describe(copy);
        },
};

// The update
// ---------------------------------------------------------------------------------------

const std::string kLauncher = platform::ProgramFileName(common::kLauncherProgram);
const std::string kGame = platform::ProgramFileName(common::kGameProgram);

// The files of an installation in one version. The programs and the runtime carry the version in
// their contents, the new version adds a plugin, and the player's save and options are the same in
// both, as an update must leave them alone.
Tree Installation(std::string_view version) {
  Tree tree = {{kLauncher, fmt::format("{} launcher", version)},
               {kGame, fmt::format("{} game", version)},
               {"qorruntime.dll", fmt::format("{} runtime", version)},
               {"userdata/save.bin", "save"},
               {"halvorn_options.toml", "options"}};
  if (version == kNew) tree["plugins/new.dll"] = "new plugin";
  return tree;
}

// Serves the one release for as long as the tests run.
const std::string& ReleaseUrl() {
  // Made at the first call and never deleted, so the address stays good until the process ends,
  // also for child processes. Only `prepare` calls this; `run` gets the address by its argument,
  // or a child would start a server of its own.
  static HttpServer* const server = [] {
    auto* server = new HttpServer();
    std::vector<ZipFixtureEntry> entries = {{.name = "Release/", .method = 0}};
    for (const auto& [name, contents] : Installation(kNew)) {
      // The release has neither the save nor the options in it. They can be in the judged folder
      // only if the update left the player's files in place.
      if (!name.starts_with("userdata") && !name.ends_with(".toml")) {
        entries.push_back({.name = "Release/" + name, .data = contents});
      }
    }
    const std::vector<uint8_t> zip = MakeZip(entries);
    server->Route("/app.zip", TextResponse(std::string(zip.begin(), zip.end())));
    return server;
  }();
  static const std::string url = server->Url("/app.zip");
  return url;
}

const FileOperation kUpdate = {
    .name = "InstallUpdate",
    .prepare =
        [](const Path& folder) {
          for (const auto& [name, contents] : Installation(kOld)) {
            WriteFile(folder / "install" / name, contents);
          }
          // The digest of what the server sends.
          const launcher::HttpResult archive = launcher::HttpGet(ReleaseUrl(), {});
          Require(archive.status == 200, "the release");
          WriteFile(folder / "release.zip", archive.body);
          // The address and the digest are joined by a space, which `run` splits again with >>.
          // Neither may contain a space itself.
          return ReleaseUrl() + " " + launcher::FileSha256(folder / "release.zip");
        },
    .run =
        [](const Path& folder, const std::string& argument) {
          launcher::Release release;
          std::istringstream(argument) >> release.asset_url >> release.sha256;
          release.tag = "v9.0.0";
          release.asset_name = "app.zip";
          launcher::Update update;
          update.Start(release, folder / "install");
          // The update works in the background. The wait ends when it is installed or no longer
          // busy, and as the second can also be a failure, the state is asked for once more.
          // Running out of time counts as a reported failure too.
          const auto ended = [&] {
            return !update.Busy() || update.Status().state == launcher::UpdateState::kInstalled;
          };
          return Eventually(ended) && update.Status().state == launcher::UpdateState::kInstalled;
        },
    // Only where the programs can start: with a file of theirs missing, nothing puts it back.
    .restart =
        [](const Path& folder) {
          const auto present = [&](const auto& file) {
            return platform::IsFile(folder / "install" / file.first);
          };
          // The new version has all the old one's file names, so this also holds after an update
          // that succeeded, and its leftovers are cleared then as well.
          if (std::ranges::all_of(Installation(kOld), present)) {
            launcher::UpdateLeftovers(folder / "install");
          }
        },
    .judge =
        [](const Path& folder) {
          const Tree found = TreeOf(folder / "install");
          // The whole folder is compared, so a file set aside as ".old-update" or a remaining
          // "update" folder is neither old nor new. An old installation with plugins/new.dll in it
          // fails as well.
          if (found == Installation(kOld)) return std::string(kOld);
          if (found == Installation(kNew)) return std::string(kNew);
          return "the installation holds " + Describe(found);
        },
};

// A start after a crash halfway through an update puts the old installation back by the list of
// moves; a list that cannot be read is kept for the next start.
const Tree kCrashedUpdate = {{"kept.dll", "old kept"},
                             {"kept.dll.old-update", "old kept"},
                             {"update/files/kept.dll", "new"},
                             {"moved.dll", "new"},
                             {"moved.dll.old-update", "old moved"},
                             {"added.dll", "new"},
                             {"update/moves.txt",
                              "kept.dll\tkept.dll.old-update\nmoved.dll\tmoved.dll.old-update\n"
                              "added.dll\t\n"}};
// What the list of moves has to lead back to. kept.dll was copied aside but not yet replaced, so
// it stays as it is and loses its copy. moved.dll was replaced, so its old contents come back from
// moved.dll.old-update. added.dll has nothing after the tab, which says that there was no such
// file before, so it is removed.
const Tree kInstallationBefore = {{"kept.dll", "old kept"}, {"moved.dll", "old moved"}};

// Here the start itself is the operation, and putting the old installation back is its success.
// That state is therefore kNew, and the judge has no old state to give.
const FileOperation kFinishUpdate = {
    .name = "FinishUpdate",
    .prepare =
        [](const Path& folder) {
          for (const auto& [name, contents] : kCrashedUpdate) {
            WriteFile(folder / "install" / name, contents);
          }
          return std::string();
        },
    .run =
        [](const Path& folder, const std::string&) {
          launcher::UpdateLeftovers(folder / "install");
          // UpdateLeftovers gives no result to pass on, so the run always counts as reported done.
          // The tests then ask for kNew after a fault at any step: whatever the first start left
          // undone, the second one, in `restart`, has to finish.
          return true;
        },
    .restart = [](const Path& folder) { launcher::UpdateLeftovers(folder / "install"); },
    .judge =
        [](const Path& folder) {
          Tree found = TreeOf(folder / "install");
          // Text files are left out of the comparison, so that the list of moves does not count
          // when it is still there.
          std::erase_if(found, [](const auto& entry) { return entry.first.ends_with(".txt"); });
          if (found == kInstallationBefore) return std::string(kNew);
          return "the installation holds " + Describe(found);
        },
};

// The tests take their cases from here, so an operation that is not listed is never run. The names
// have to differ, as a child process finds its operation by name and gets the first match, and
// they also become the names of the test cases.
const std::array kOperations = {
    kSaveOptions,        kCreateProfile, kDeleteProfile, kEditProfile,      kEditCurrentProfile,
    kWritePlaytime,      kRecordUnlock,  kMigrateSaves,  kExtractDisc,      kAddPack,
    kReplacePack,        kRemovePack,    kSwitchPack,    kSwitchLibraryDlc, kSwitchInstalledDlc,
    kDeleteInstalledDlc, kUpdate,        kFinishUpdate};

}  // namespace

// The span is over an array that lasts as long as the program, so callers may hold on to it and to
// the names in it.
std::span<const FileOperation> FileOperations() {
  return kOperations;
}

const FileOperation& FindFileOperation(std::string_view name) {
  const auto found = std::ranges::find(kOperations, name, &FileOperation::name);
  // A wrong name throws instead of returning something empty, so a child process that was started
  // with one ends in an error and does not pass for a finished operation.
  if (found == kOperations.end()) throw std::runtime_error("no operation " + std::string(name));
  return *found;
}

}  // namespace test
