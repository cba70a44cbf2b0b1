/*
 * Converts unlock states between a map and TOML text, and brings a game's achievement descriptions
 * and pictures into the store. Reader and writer share one layout: a table under "unlocked" for
 * each id, with an integer "filetime". The written text comes from the given map alone, so to
 * change one entry, load the state first and pass all of it back.
 */
#include "src/profile_store/achievements.h"

#include <fmt/format.h>

#include <charconv>

#include "platform/files.h"
#include "src/profile_store/folder_copy.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

// 0 when the text does not start with a number that fits.
uint32_t LeadingNumber(std::string_view text) {
  // On failure from_chars leaves the number at 0, also on overflow: "12abc" gives 12, while "abc"
  // and "4294967296" give 0.
  uint32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

Path UnlockStatePath(const StoredProfile& profile, uint32_t title_id) {
  return profile.folder / kAchievementsFolder / (TitleIdName(title_id) + ".toml");
}

UnlockState ReadUnlockState(const Path& path) {
  return LoadUnlockState(path).value_or({});
}

platform::Result<UnlockState> LoadUnlockState(const Path& path) {
  const auto file = ReadTomlFile(path);
  // A missing file goes on to the empty state below; any other error goes to the caller.
  if (!file && !platform::IsMissing(file.error())) return file.error();

  UnlockState state;
  const toml::table* unlocked = file ? file->get_as<toml::table>("unlocked") : nullptr;
  if (!unlocked) return state;
  for (const auto& [key, value] : *unlocked) {
    if (const uint32_t id = LeadingNumber(key.str()); id != 0) {
      // A key whose value is not a table still counts as unlocked, with time 0.
      state[id] = value.is_table() ? IntegerOr(*value.as_table(), "filetime") : 0;
    }
  }
  return state;
}

bool WriteUnlockState(const StoredProfile& profile, const Path& name, const UnlockState& state) {
  std::string text = "# Achievement unlock state - managed by Qorlith runtime\n\n";
  for (const auto& [id, time] : state) {
    text += fmt::format("[unlocked.{}]\nfiletime = {}\n\n", id, time);
  }
  return WriteProfileFile(profile.folder, Path(kAchievementsFolder) / name, text);
}

Path ProfileStore::GameAchievementsFolder(uint32_t title_id) const {
  return GameFolder(root, title_id) / kAchievementsFolder;
}

bool ProfileStore::CopyAchievementsInfo(uint32_t title_id, const Path& source) const {
  if (!IsWritable()) return false;
  const Path target = GameAchievementsFolder(title_id);
  const Path pictures = TitleIdName(title_id);
  const Path descriptions = TitleIdName(title_id) + ".info.toml";

  const auto original = platform::Stat(source / descriptions);
  if (!original) return false;
  const auto copy = platform::Stat(target / descriptions);
  // Equal times count as current, because the last step below gives the copy the original's time.
  if (copy && original->modified <= copy->modified) return true;

  // The descriptions go last and in one step: when they are up to date, so is everything.
  if (platform::IsFolder(source / pictures)) {
    int32_t count = 0;
    std::string error;
    if (!CopyFolderFiles(source / pictures, target / pictures, count, error)) return false;
  }
  const auto bytes = platform::ReadFileBytes(source / descriptions);
  if (!bytes || !WriteFileAtomic(target / descriptions, *bytes)) return false;
  (void)platform::SetModifiedTime(target / descriptions, original->modified);
  return true;
}

}  // namespace profile_store
