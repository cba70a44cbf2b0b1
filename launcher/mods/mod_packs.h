// The Mods folder of the user data folder: one folder per mod pack, with its mod.toml and the files
// the game reads in place of its own, and enabled.txt, the packs that are on in load order. These
// are plain functions over the disk; the list is read back whole each time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace launcher {

enum class ModPackState : int32_t {
  kReady,           // Every patch result in place, or no patches.
  kNeedsPreparing,  // bytes_to_prepare says how much is to be made.
  kOtherGameFiles,  // detail: the first patch target whose game file is not the one it needs.
  kOtherGame,       // detail: the title_id text.
  kUnusable,        // problem says why.
  // Cannot be read right now; left as it was. detail: what could not be read, relative to the
  // pack ("prepared.txt", "patches/x.delta", or a folder such as "files/"), or nothing when it
  // was the manifest.
  kUnreadable,
};

enum class ModPackProblem : int32_t {
  kNone,
  kNoManifest,
  kNewerFormat,  // detail: the format.
  kNoFiles,
  kNotAPatch,  // detail: the patch target.
  kTooLarge,   // detail: the patch target.
  kBadFolderName,
};

struct ModPack {
  std::string folder;  // UTF-8; the pack's line in enabled.txt.
  std::string id;
  std::string name;  // The folder's when the manifest has none.
  std::string version;
  std::string author;
  std::string description;
  std::map<std::string, std::string> names;  // By language code; no empty values.
  std::map<std::string, std::string> descriptions;
  ModPackState state = ModPackState::kUnusable;
  ModPackProblem problem = ModPackProblem::kNone;
  std::string detail;
  // Every relative path it puts in place of the game's (its files and its patch targets), ASCII
  // letters lower-cased, sorted, no duplicates.
  std::vector<std::string> files;
  uint64_t bytes_to_prepare = 0;  // Saturates.
  bool is_on = false;
};

struct ModPacks {
  platform::Path folder;       // The Mods folder.
  std::vector<ModPack> packs;  // In load order (ModPackFolderLess).
  // Named by enabled.txt but no longer able to stay on, in pack order.
  std::vector<std::string> switched_off;
  // enabled.txt is there but could not be read: which packs are on is not known, so every pack
  // shows off and nothing writes the list until a reading succeeds.
  bool list_unread = false;

  size_t CountOn() const;
};

inline constexpr char kEnabledListName[] = "enabled.txt";

platform::Path ModsFolder(const platform::Path& game_folder);

// Reads every pack and which are on. Rewrites enabled.txt only when a pack it names has to go off
// or its folder is gone; a folder or a list that cannot be read changes nothing on the disk. Runs
// on a task; may throw when memory runs out.
ModPacks ReadModPacks(const platform::Path& mods_folder, const platform::Path& game_data);

// enabled.txt from the packs that are on; false leaves the old file, as it does while the list is
// unread.
[[nodiscard]] bool WriteEnabledList(const ModPacks& packs);

// Only a ready pack goes on; any goes off. An unread list is read again first. False when
// enabled.txt could not be read or written (list_unread tells which), and then the switch is back
// as it was.
[[nodiscard]] bool SetModPackOn(ModPacks& packs, size_t index, bool on);

}  // namespace launcher
