#include "launcher/mods/mod_packs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

#include "common/identity.h"
#include "common/replace_file.h"
#include "common/strings.h"
#include "common/utf8.h"
#include "launcher/base/folders.h"
#include "launcher/mods/add_pack.h"
#include "launcher/mods/key_value.h"
#include "launcher/mods/pack_files.h"
#include "launcher/mods/patch.h"
#include "launcher/mods/prepared_state.h"
#include "platform/files.h"

namespace launcher {
namespace {

using platform::Path;

constexpr std::string_view kEnabledHeader =
    "# The mod packs on (the launcher's Mods > Packs): a folder of this one a line, in load order, "
    "a later one's file winning. Read by the game when it starts.\n";
constexpr size_t kLongestFolderName = 255;

bool IsBadFolderName(std::string_view name, const Path& entry) {
  return name.empty() || name.starts_with(' ') || name.starts_with('\t') || name.starts_with('#') ||
         name.ends_with(' ') || name.ends_with('\t') || name.ends_with('.') ||
         name.size() > kLongestFolderName || platform::PathFromUtf8(name) != entry;
}

// A hexadecimal title id as the C library reads one: blanks, a sign and 0x may lead, and nothing
// may follow.
bool IsThisGame(const std::string& title_id) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(title_id.c_str(), &end, 16);
  if (end == title_id.c_str() || *end != '\0') return false;
  if (errno == ERANGE || value > UINT32_MAX) value = UINT32_MAX;
  return value == common::kTitleId;
}

void ReadManifest(const KeyValues& manifest, ModPack& pack) {
  pack.id = GetKeyValue(manifest, "id");
  pack.version = GetKeyValue(manifest, "version");
  pack.author = GetKeyValue(manifest, "author");
  pack.description = GetKeyValue(manifest, "description");
  if (const std::string name = GetKeyValue(manifest, "name"); !name.empty()) pack.name = name;
  for (const auto& [key, value] : manifest) {
    if (value.empty()) continue;
    if (key.starts_with("name_")) pack.names[key.substr(5)] = value;
    if (key.starts_with("description_")) pack.descriptions[key.substr(12)] = value;
  }
}

// `what` is the pack-relative path that could not be read.
void MarkUnreadable(ModPack& pack, std::string what) {
  pack.state = ModPackState::kUnreadable;
  pack.detail = std::move(what);
}

void ReadPatches(const Path& folder, const Path& game_data, const std::vector<std::string>& patches,
                 ModPack& pack) {
  pack.state = ModPackState::kReady;
  // A pack of plain files has no use for the record.
  if (patches.empty()) return;
  // Taken as empty, an unread record would switch the pack off until it is prepared again.
  const auto prepared = ReadPreparedState(folder);
  if (!prepared) return MarkUnreadable(pack, kPreparedFileName);
  for (const std::string& relative : patches) {
    const auto read = ReadPatchSizes(PatchPath(folder, relative));
    if (!read)
      return MarkUnreadable(
          pack, std::string(kPatchesFolderName) + "/" + relative + std::string(kPatchSuffix));
    const std::optional<PatchSizes>& sizes = *read;
    if (!sizes || sizes->result > kLargestPatchResult) {
      pack.state = ModPackState::kUnusable;
      pack.problem = sizes ? ModPackProblem::kTooLarge : ModPackProblem::kNotAPatch;
      pack.detail = relative;
      return;
    }
    switch (JudgePatch(folder, game_data, relative, sizes->base, sizes->result, *prepared)) {
      case PatchState::kOtherGameFile:
        if (pack.state != ModPackState::kOtherGameFiles) {
          pack.state = ModPackState::kOtherGameFiles;
          pack.detail = relative;
        }
        break;
      case PatchState::kToPrepare:
        pack.bytes_to_prepare = pack.bytes_to_prepare > UINT64_MAX - sizes->result
                                    ? UINT64_MAX
                                    : pack.bytes_to_prepare + sizes->result;
        if (pack.state == ModPackState::kReady) pack.state = ModPackState::kNeedsPreparing;
        break;
      case PatchState::kPrepared:
        break;
    }
  }
}

ModPack ReadPack(const Path& folder, const Path& entry_name, const Path& game_data) {
  ModPack pack;
  pack.folder = pack.name = platform::Utf8FromPath(entry_name);
  if (IsBadFolderName(pack.folder, entry_name)) {
    pack.problem = ModPackProblem::kBadFolderName;
    return pack;
  }
  bool locked = false;
  const auto manifest = ReadKeyValueFile(ManifestPath(folder), &locked);
  if (!manifest) {
    if (locked) {
      pack.state = ModPackState::kUnreadable;
    } else {
      pack.problem = ModPackProblem::kNoManifest;
    }
    return pack;
  }
  ReadManifest(*manifest, pack);
  const std::string format = GetKeyValue(*manifest, "format");
  const std::string title_id = GetKeyValue(*manifest, "title_id");
  if (format.empty() || pack.id.empty() || title_id.empty()) {
    pack.problem = ModPackProblem::kNoManifest;
    return pack;
  }
  if (format != "1") {
    pack.problem = ModPackProblem::kNewerFormat;
    pack.detail = format;
    return pack;
  }
  if (!IsThisGame(title_id)) {
    pack.state = ModPackState::kOtherGame;
    pack.detail = title_id;
    return pack;
  }

  bool files_listed = false, patches_listed = false;
  std::vector<std::string> files = ListPackFiles(folder / "files", files_listed);
  const std::vector<std::string> patches = ListPatches(folder, patches_listed);
  if (!files_listed || !patches_listed) {
    // The slash tells the folder from a file of that name, and from the plain word.
    MarkUnreadable(pack, std::string(files_listed ? kPatchesFolderName : "files") + "/");
    return pack;
  }
  if (files.empty() && patches.empty()) {
    pack.problem = ModPackProblem::kNoFiles;
    return pack;
  }
  files.insert(files.end(), patches.begin(), patches.end());
  for (std::string& file : files) file = common::ToLower(file);
  std::ranges::sort(files);
  files.erase(std::unique(files.begin(), files.end()), files.end());
  pack.files = std::move(files);
  ReadPatches(folder, game_data, patches, pack);
  return pack;
}

// The folder names that enabled.txt lists, as a reader takes them: blanks and a BOM around a line
// go, and empty and "#" lines are skipped. A missing list names none.
platform::Result<std::vector<std::string>> ReadEnabledList(const Path& mods_folder) {
  std::vector<std::string> names;
  const auto text = platform::ReadFileText(mods_folder / kEnabledListName);
  if (!text) {
    if (platform::IsMissing(text.error())) return names;
    return text.error();
  }
  for (const std::string_view raw : common::Split(*text, '\n')) {
    const std::string_view line = common::WithoutByteOrderMark(common::Trim(raw));
    if (line.empty() || line.starts_with('#')) continue;
    names.emplace_back(line);
  }
  return names;
}

// Switches on the listed packs that may stay on, and names the others in switched_off. Gives
// whether enabled.txt must be written again to match: a pack it names went off or is gone.
// Nothing, and list_unread, when enabled.txt cannot be read.
std::optional<bool> TakeEnabledList(ModPacks& packs) {
  const auto listed = ReadEnabledList(packs.folder);
  packs.list_unread = !listed;
  if (!listed) return std::nullopt;
  const std::set<std::string> on(listed->begin(), listed->end());
  std::set<std::string> folders;
  for (ModPack& pack : packs.packs) {
    folders.insert(pack.folder);
    if (!on.contains(pack.folder)) continue;
    if (pack.state == ModPackState::kReady || pack.state == ModPackState::kUnreadable) {
      pack.is_on = true;
    } else {
      packs.switched_off.push_back(pack.folder);
    }
  }
  return !packs.switched_off.empty() ||
         std::ranges::any_of(on, [&](const std::string& name) { return !folders.contains(name); });
}

}  // namespace

size_t ModPacks::CountOn() const {
  return std::ranges::count_if(packs, [](const ModPack& pack) { return pack.is_on; });
}

Path ModsFolder(const Path& game_folder) {
  return ResolveUserDataFolder(game_folder) / "Mods";
}

ModPacks ReadModPacks(const Path& mods_folder, const Path& game_data) {
  ModPacks result;
  result.folder = mods_folder;
  FinishInterruptedReplacements(mods_folder);
  const auto entries = platform::ListFolder(mods_folder);
  // Without a whole listing nobody can tell which listed packs are gone: leave enabled.txt alone.
  if (!entries) return result;
  for (const platform::FolderEntry& entry : *entries) {
    const std::string name = platform::Utf8FromPath(entry.name);
    if (name.starts_with('.') || !platform::IsFolder(mods_folder / entry.name)) continue;
    try {
      result.packs.push_back(ReadPack(mods_folder / entry.name, entry.name, game_data));
    } catch (...) {
      ModPack unreadable;
      unreadable.folder = unreadable.name = name;
      unreadable.state = ModPackState::kUnreadable;
      result.packs.push_back(std::move(unreadable));
    }
  }
  std::ranges::sort(result.packs, ModPackFolderLess, &ModPack::folder);
  if (TakeEnabledList(result).value_or(false)) (void)WriteEnabledList(result);
  return result;
}

bool WriteEnabledList(const ModPacks& packs) {
  if (packs.list_unread) return false;
  std::string text(kEnabledHeader);
  for (const ModPack& pack : packs.packs) {
    if (pack.is_on) text += pack.folder + "\n";
  }
  (void)platform::CreateFolders(packs.folder);
  return !common::ReplaceFile(packs.folder / kEnabledListName, text);
}

bool SetModPackOn(ModPacks& packs, size_t index, bool on) {
  if (index >= packs.packs.size()) return false;
  ModPack& pack = packs.packs[index];
  if (on && pack.state != ModPackState::kReady) return false;
  // Written from an unread list, enabled.txt would lose every other pack that the player has on.
  if (packs.list_unread && !TakeEnabledList(packs)) return false;
  const bool was_on = std::exchange(pack.is_on, on);
  if (WriteEnabledList(packs)) return true;
  pack.is_on = was_on;
  return false;
}

}  // namespace launcher
