#include "src/profile_store/profile_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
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

std::optional<StoredProfile> ReadProfile(const Path& folder) {
  const std::string id = platform::Utf8FromPath(folder.filename());
  // store.toml could never name such a folder as the current profile.
  if (!common::IsValidUtf8(id)) return std::nullopt;
  const auto table = ReadTomlFile(folder / kProfileFile);
  if (!table) return std::nullopt;
  return StoredProfile{
      .id = id,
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

// Why the profile of that id is there but cannot be read; empty when it is missing, or has no
// profile file, as a folder left halfway through its creation has not.
std::string UnreadableProfile(const Path& profiles_folder, std::string_view id) {
  const Path name = platform::PathFromUtf8(id);
  if (id.empty() || !common::IsValidUtf8(id) || name != name.filename() || id == "." ||
      id == "..") {
    return {};
  }
  const Path file = profiles_folder / name / kProfileFile;
  const auto table = ReadTomlFile(file);
  if (table || platform::IsMissing(table.error())) return {};
  return fmt::format(
      "{}: {}", platform::Utf8FromPath(file),
      table.error() == kNotToml ? "not TOML" : platform::ErrorMessage(table.error()));
}

std::vector<StoredProfile> ReadProfiles(const Path& folder) {
  std::vector<StoredProfile> profiles;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).value_or({})) {
    if (auto profile = ReadProfile(folder / entry.name)) profiles.push_back(std::move(*profile));
  }
  std::ranges::stable_sort(profiles, {}, &StoredProfile::created);
  return profiles;
}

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

  if (const auto table = ReadTomlFile(store.root / kStoreFile)) {
    store.exists = true;
    store.read_only = IntegerOr(*table, "schema", kSchema) > kSchema;
    store.current = TextOr(*table, "current");
    store.writer = TextOr(*table, "writer");
  } else if (!platform::IsMissing(table.error()) && table.error() != kNotToml) {
    // It is there but could not be read: it may follow a newer layout, which a write would undo.
    store.read_only = true;
  }
  store.profiles = ReadProfiles(store.root / kProfilesFolder);
  if (store.CurrentProfile()) return store;
  store.current_unreadable = UnreadableProfile(store.root / kProfilesFolder, store.current);
  // Only a profile that is gone is replaced by another.
  if (!store.profiles.empty() && store.current_unreadable.empty()) {
    store.current = store.profiles.front().id;
  }
  return store;
}

bool WriteProfile(const ProfileStore& store, const StoredProfile& profile) {
  if (store.read_only || profile.folder.empty()) return false;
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
  return WriteFileAtomic(profile.folder / kProfileFile, text);
}

StoredProfile* ProfileStore::FindProfile(std::string_view id) {
  return const_cast<StoredProfile*>(std::as_const(*this).FindProfile(id));
}

const StoredProfile* ProfileStore::FindProfile(std::string_view id) const {
  const auto found = std::ranges::find(profiles, id, &StoredProfile::id);
  return found == profiles.end() ? nullptr : &*found;
}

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
  profile.name = Utf8Prefix(TrimSpaces(name), kMaxNameLength);
  profile.avatar = avatar;
  profile.color = color;
  profile.created = profile.last_used = platform::UnixNow();
  profile.folder = root / kProfilesFolder / profile.id;
  if (!WriteProfile(*this, profile)) return nullptr;

  current = profile.id;
  exists = true;
  profiles.push_back(std::move(profile));
  return WriteStoreFile(writer_version) ? &profiles.back() : nullptr;
}

bool ProfileStore::DeleteProfile(std::string_view id, std::string_view writer_version,
                                 platform::NativeWindow owner) {
  if (read_only || profiles.size() <= 1) return false;
  const auto doomed = std::ranges::find(profiles, id, &StoredProfile::id);
  if (doomed == profiles.end() || platform::MoveToRecycleBin(doomed->folder, owner)) return false;

  const bool was_current = doomed->id == current;
  profiles.erase(doomed);
  if (was_current) current = std::ranges::max_element(profiles, {}, &StoredProfile::last_used)->id;
  return WriteStoreFile(writer_version);
}

}  // namespace profile_store
