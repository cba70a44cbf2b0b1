// Deleting a mod pack: its line leaves enabled.txt, then its folder is renamed to
// Mods/".removing <folder>", which takes it out of the game's and the launcher's sight in one step,
// and only then is it deleted. What a deletion could not finish is swept by the next one.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/mods/mod_packs.h"

namespace launcher {

struct ModPackRemoval {
  enum Status : int32_t {
    kDeleted,
    kFileLeft,  // Out of the list and enabled.txt; message: the first path left.
    // Still in its folder, and on as before unless the message says otherwise; message says why,
    // in English.
    kNotDeleted,
  };
  int32_t status = kNotDeleted;
  std::string message;
};

// Finds nothing by index alone: `folder` must be the pack's folder name, so that a list changed
// meanwhile cannot delete another pack. Updates `packs` and enabled.txt. On the UI thread.
ModPackRemoval RemoveModPack(ModPacks& packs, const std::string& folder);

// Deletes a file or a tree, links but never what they point to; false names the first path that
// could not be deleted. Nothing there is a success.
bool DeleteTree(const platform::Path& target, platform::Path& failed);

}  // namespace launcher
