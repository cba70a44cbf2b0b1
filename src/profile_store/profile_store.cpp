/*
 * ReadProfileStore loads store.toml first, then the profile folders, and settles which profile is
 * current without writing anything. The record it returns carries the outcome: each writer here
 * checks it before touching the disk, so a failed read also blocks later writes. WriteProfile
 * saves one profile's own file, while WriteStoreFile saves which profile is current. Creating and
 * deleting act on the profile's folder first, change the record only once that has worked, and
 * write store.toml last.
 */
#include "src/profile_store/profile_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "common/utf8.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/recycle_bin.h"
#include "src/profile_store/text.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

constexpr int64_t kSchema = 1;
constexpr std::string_view kProfilesFolder = "profiles";

// Entries that are not strings are skipped without using up a place: with a limit of 3, ["a", 5,
// "b", "c", "d"] gives a, b and c. A key that is absent or not an array gives an empty list.
std::vector<std::string> ReadShowcase(const toml::table& table) {
  std::vector<std::string> showcase;
  const toml::array* entries = table.get_as<toml::array>("showcase");
  if (!entries) return showcase;
  for (const toml::node& entry : *entries) {
    if (entry.is_string() && showcase.size() < kMaxShowcaseEntries) {
      showcase.push_back(entry.as_string()->get());
    }
  }
  return showcase;
}

// What failed, for the player and the log.
std::string Unreadable(const Path& path, std::error_code error) {
  return fmt::format("{}: {}", platform::Utf8FromPath(path),
                     error == kNotToml ? "not TOML" : platform::ErrorMessage(error));
}

// Fails only when the file cannot be read or parsed. A key that is absent or of the wrong type
// takes its fallback, so one bad value does not cost the player the profile. The id comes from the
// folder's name, never from the file.
platform::Result<StoredProfile> ReadProfile(const Path& folder, std::string id) {
  const auto table = ReadTomlFile(folder / kProfileFile);
  if (!table) return table.error();
  return StoredProfile{
      .id = std::move(id),
      .name = TextOr(*table, "name"),
      .motto = TextOr(*table, "motto"),
      .avatar = TextOr(*table, "avatar", kDefaultAvatar),
      .color = static_cast<int32_t>(IntegerOr(*table, "color")),
      .created = IntegerOr(*table, "created"),
      .last_used = IntegerOr(*table, "last_used"),
      .showcase = ReadShowcase(*table),
      .folder = folder,
  };
}

struct ProfilesRead {
  std::vector<StoredProfile> profiles;  // Earliest created first.
  // What failed, when the current profile is there but could not be read. A folder without a
  // profile file, as one left halfway through its creation, is no profile.
  std::string current_unreadable;
};

// A missing folder means a store without profiles yet, which is a success. Any other failure to
// list it goes back to the caller, which then refuses writes.
platform::Result<ProfilesRead> ReadProfiles(const Path& folder, std::string_view current) {
  const auto entries = platform::ListFolder(folder);
  if (!entries) {
    if (platform::IsMissing(entries.error())) return ProfilesRead{};
    return entries.error();
  }
  ProfilesRead read;
  for (const platform::FolderEntry& entry : *entries) {
    std::string id = platform::Utf8FromPath(entry.name);
    // store.toml could never name such a folder as the current profile.
    if (!common::IsValidUtf8(id)) continue;
    // Passes a copy of `id`, since the comparison with `current` below still needs it. A profile
    // that fails to read is left out of the list, and is reported only if it is the current one.
    auto profile = ReadProfile(folder / entry.name, id);
    if (profile) {
      read.profiles.push_back(std::move(*profile));
    } else if (id == current && !platform::IsMissing(profile.error())) {
      read.current_unreadable = Unreadable(folder / entry.name / kProfileFile, profile.error());
    }
  }
  // ReadProfileStore takes the front of this list when the current profile is gone, so the order
  // decides who is chosen. Profiles with equal times keep the order in which they were listed.
  std::ranges::stable_sort(read.profiles, {}, &StoredProfile::created);
  return read;
}

// The seed joins two 32-bit draws into 64 bits and mixes in the clock, so it still varies with the
// time where random_device repeats itself. Ids have 16 upper-case hex digits, zeros included: 255
// would be 00000000000000FF. A name already taken leads to another draw.
std::string UnusedProfileId(const Path& profiles_folder) {
  std::random_device entropy;
  const uint64_t high = entropy();
  const uint64_t low = entropy();
  std::mt19937_64 numbers((high << 32 | low) ^ platform::UnixNow());
  while (true) {
    std::string id = fmt::format("{:016X}", numbers());
    if (!platform::Exists(profiles_folder / id)) return id;
  }
}

}  // namespace

// A variable that is set but empty counts as unset. An empty data folder is returned as it is,
// because appending to it would give a relative path, below whatever folder the program runs in.
Path ProfileStoreRoot() {
  const std::string chosen = platform::GetEnvironment("TREVIK_RECOMPS_DIR").value_or("");
  if (!chosen.empty()) return platform::PathFromUtf8(chosen);
  const Path data = platform::UserFolder(platform::KnownFolder::kApplicationData);
  return data.empty() ? data : data / "Trevik Recomps";
}

ProfileStore ReadProfileStore() {
  ProfileStore store;
  store.root = ProfileStoreRoot();
  if (store.root.empty()) return store;

  // What is there but cannot be read may follow a newer layout, which a write would undo.
  const auto refuse_writes = [&store](const Path& path, std::error_code error) {
    // Only the first failure is described, but each one makes the store read-only.
    store.read_only = true;
    if (store.unreadable.empty()) store.unreadable = Unreadable(path, error);
  };
  bool store_file_unreadable = false;
  const Path store_file = store.root / kStoreFile;
  // A file that is missing or not TOML passes both branches: the record keeps its defaults and
  // stays writable, so the next WriteStoreFile puts a new file there.
  if (const auto table = ReadTomlFile(store_file)) {
    store.exists = true;
    store.read_only = IntegerOr(*table, "schema", kSchema) > kSchema;
    store.current = TextOr(*table, "current");
    store.writer = TextOr(*table, "writer");
  } else if (!platform::IsMissing(table.error()) && table.error() != kNotToml) {
    refuse_writes(store_file, table.error());
    store_file_unreadable = true;
  }
  const Path profiles_folder = store.root / kProfilesFolder;
  // Has to follow the reading of store.toml, since `store.current` tells ReadProfiles which
  // profile's failure to report.
  auto read = ReadProfiles(profiles_folder, store.current);
  if (!read) {
    refuse_writes(profiles_folder, read.error());
    return store;
  }
  store.profiles = std::move(read->profiles);
  store.current_unreadable = std::move(read->current_unreadable);
  // Only a profile that is gone is replaced by another, and only when the store file said which.
  if (!store_file_unreadable && !store.CurrentProfile() && store.current_unreadable.empty() &&
      !store.profiles.empty()) {
    // The earliest created, as the list is sorted. Only the record changes here; store.toml keeps
    // the old id until the next WriteStoreFile.
    store.current = store.profiles.front().id;
  }
  return store;
}

// The profile need not be in `store.profiles`: CreateProfile writes it before adding it. Showcase
// entries past the limit are left out of the file but stay in `profile`.
bool WriteProfile(const ProfileStore& store, const StoredProfile& profile) {
  if (!store.IsWritable() || profile.folder.empty()) return false;
  std::vector<std::string> showcase;
  for (const std::string& entry : profile.showcase) {
    if (showcase.size() < kMaxShowcaseEntries) showcase.push_back(TomlQuote(entry));
  }
  const std::string text = fmt::format(
      "name = {}\n"
      "motto = {}\n"
      "avatar = {}\n"
      "color = {}\n"
      "created = {}\n"
      "last_used = {}\n"
      "showcase = [{}]\n",
      TomlQuote(profile.name), TomlQuote(profile.motto), TomlQuote(profile.avatar), profile.color,
      profile.created, profile.last_used, fmt::join(showcase, ", "));
  return WriteProfileFile(profile.folder, kProfileFile, text);
}

// The const overload does the search. Casting its result back is allowed because this overload
// runs only on a record that is not const.
StoredProfile* ProfileStore::FindProfile(std::string_view id) {
  return const_cast<StoredProfile*>(std::as_const(*this).FindProfile(id));
}

const StoredProfile* ProfileStore::FindProfile(std::string_view id) const {
  const auto found = std::ranges::find(profiles, id, &StoredProfile::id);
  return found == profiles.end() ? nullptr : &*found;
}

// Saves `current` as it stands, without checking that such a profile exists. The `writer` member
// still holds what was read, even after a successful write.
bool ProfileStore::WriteStoreFile(std::string_view writer_version) const {
  if (!IsWritable()) return false;
  const std::string text = fmt::format(
      "# The players' profiles of the recompilations' launchers (Varnholt's profile_store).\n"
      "schema = {}\n"
      "current = {}\n"
      "writer = {}\n",
      kSchema, TomlQuote(current), TomlQuote(writer_version));
  return WriteFileAtomic(root / kStoreFile, text);
}

StoredProfile* ProfileStore::CreateProfile(std::string_view name, std::string_view avatar,
                                           int32_t color, std::string_view writer_version) {
  if (!IsWritable()) return nullptr;
  StoredProfile profile;
  profile.id = UnusedProfileId(root / kProfilesFolder);
  // Trimmed before it is cut, so that leading spaces do not use up the 15 code points.
  profile.name = Utf8Prefix(TrimSpaces(name), kMaxNameLength);
  profile.avatar = avatar;
  profile.color = color;
  profile.created = profile.last_used = platform::UnixNow();
  profile.folder = root / kProfilesFolder / profile.id;
  // CreateFolders returns an error, so true means failure. It has to come first, because
  // WriteProfile does not make the profile's folder.
  if (platform::CreateFolders(profile.folder) || !WriteProfile(*this, profile)) return nullptr;

  // The profile is on disk from here on, so the record takes it in whatever becomes of store.toml.
  // The id is copied before the move below takes it away.
  current = profile.id;
  exists = true;
  profiles.push_back(std::move(profile));
  return WriteStoreFile(writer_version) ? &profiles.back() : nullptr;
}

bool ProfileStore::DeleteProfile(std::string_view id, std::string_view writer_version,
                                 platform::NativeWindow owner) {
  // Since one profile must remain, an empty list is refused here as well.
  if (IsReadOnly() || profiles.size() <= 1) return false;
  const auto doomed = std::ranges::find(profiles, id, &StoredProfile::id);
  // A failed move to the recycle bin returns before the record changes, so the profile stays
  // listed.
  if (doomed == profiles.end() || platform::MoveToRecycleBin(doomed->folder, owner)) return false;

  // Noted before the erase, which invalidates `doomed`.
  const bool was_current = doomed->id == current;
  profiles.erase(doomed);
  // At least one profile is left, so there is a maximum to dereference. With last_used of 100, 300
  // and 200 the second becomes current; among equals the first wins.
  if (was_current) current = std::ranges::max_element(profiles, {}, &StoredProfile::last_used)->id;
  // False here means only that store.toml was not saved: the folder and the record's entry are
  // gone already.
  return WriteStoreFile(writer_version);
}

}  // namespace profile_store
