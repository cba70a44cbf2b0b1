// Adding a mod pack from a folder, its mod.toml or a .zip archive. The pack is assembled in
// Mods/".adding <id>" and moved into Mods/<id> with one rename, so the game never meets half a
// pack; a replaced pack waits in Mods/".replaced <id>" for the swap. enabled.txt is never changed:
// a new pack starts off, and a replacement keeps the on or off of the pack it replaces.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/paths.h"

namespace launcher {

struct ModPackAdd {
  enum Status : int32_t {
    kAdded,
    kReplaced,
    kAlreadyInstalled,  // Nothing changed; ask, then add again with `replace`.
    kFolderTaken,       // Mods/<id> is a folder of another pack, or of none.
    kNotAModPack,
    kNotAZip,  // A .rar or .7z.
    kFailed,   // message says why; the Mods folder is as it was.
  };

  int32_t status = kFailed;
  std::string id;
  std::string name;  // The id when the manifest has none.
  std::string version;
  std::map<std::string, std::string> names;
  std::string installed_version;  // With kAlreadyInstalled.
  std::string message;            // English, with kFailed.
};

// Whether the text may be a pack's id, and so the name of its folder.
bool IsValidModPackId(std::string_view id);

// A replacement that a crash ended between its two renames left the pack installed before under
// its set-aside name, and nothing in its place: this puts it back. Where the new pack made it in,
// it removes the set-aside one. Before reading the packs, and never while one is being added.
void FinishInterruptedReplacements(const platform::Path& mods_folder);

// Runs on a task; throws nothing.
ModPackAdd AddModPackTask(const platform::Path& mods_folder, const platform::Path& source,
                          bool replace);

}  // namespace launcher
