/*
 * Takes a mod pack out of use first and deletes its files last. RemoveModPack looks the pack up,
 * sweeps old leftovers, switches the pack off in enabled.txt, renames its folder to a hidden name
 * and hands that to DeleteTree. Until the rename succeeds, a failure keeps the pack in the list
 * and tries to keep its on state; afterwards the pack is gone from the list, and files that resist
 * wait for the sweep of a later call.
 */
#include "launcher/mods/remove_pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace launcher {
namespace {

using platform::Path;

constexpr std::string_view kRemovingPrefix = ".removing ";

// The name is joined to the Mods folder and deleted from there, so it must be a single path
// component. The leading dot rules out ".." as well as names like ".removing x", which belong to
// the sweep.
bool IsPlainName(const std::string& name) {
  return !name.empty() && !name.starts_with('.') &&
         name.find_first_of("/\\:") == std::string::npos &&
         platform::PathFromUtf8(name).filename() == platform::PathFromUtf8(name);
}

void SweepLeftovers(const Path& mods_folder) {
  const auto entries = platform::ListFolder(mods_folder);
  if (!entries) return;
  for (const platform::FolderEntry& entry : *entries) {
    if (!platform::Utf8FromPath(entry.name).starts_with(kRemovingPrefix)) continue;
    // A failure is ignored: the folder keeps its prefix, so the next sweep tries it again.
    Path failed;
    (void)DeleteTree(mods_folder / entry.name, failed);
  }
}

}  // namespace

// Works depth first, since a folder must be empty before it can be removed. It stops at the first
// failure, and what was deleted by then stays deleted.
bool DeleteTree(const Path& target, Path& failed) {
  const auto info = platform::Stat(target, platform::Links::kDoNotFollow);
  if (!info) {
    if (platform::IsMissing(info.error())) return true;
    failed = target;
    return false;
  }
  if (info->kind == platform::FileKind::kFolder) {
    const auto entries = platform::ListFolder(target);
    if (!entries) {
      failed = target;
      return false;
    }
    for (const platform::FolderEntry& entry : *entries) {
      if (!DeleteTree(target / entry.name, failed)) return false;
    }
  }
  // A link, a folder link or junction included, goes as itself.
  if (platform::Remove(target)) {
    failed = target;
    return false;
  }
  return true;
}

ModPackRemoval RemoveModPack(ModPacks& packs, const std::string& folder) {
  ModPackRemoval removal;
  const auto pack = std::ranges::find(packs.packs, folder, &ModPack::folder);
  if (pack == packs.packs.end()) {
    removal.message = "no such pack";
    return removal;
  }
  if (!IsPlainName(folder)) {
    removal.message = "not a folder of the Mods folder: " + folder;
    return removal;
  }
  SweepLeftovers(packs.folder);

  // enabled.txt goes first: a pack that is off and still in place can always be left as it is,
  // while one hidden under ".removing " that cannot be moved back would go with the next sweep.
  const bool was_on = std::exchange(pack->is_on, false);
  // WriteEnabledList gets only `packs`, so the flag has to change before the call and be put back
  // by hand when the write fails.
  if (was_on && !WriteEnabledList(packs)) {
    pack->is_on = true;
    removal.message = "enabled.txt not written";
    return removal;
  }
  const Path from = packs.folder / platform::PathFromUtf8(folder);
  const Path to = packs.folder / platform::PathFromUtf8(std::string(kRemovingPrefix) + folder);
  if (const auto error = platform::Rename(from, to)) {
    removal.message =
        fmt::format("cannot move {} ({})", platform::Utf8FromPath(from), error.value());
    pack->is_on = was_on;
    if (was_on && !WriteEnabledList(packs)) {
      pack->is_on = false;
      removal.message += ", and enabled.txt could not be written back: the pack is off";
    }
    return removal;
  }
  // This invalidates `pack`; the steps below need only the path `to`.
  packs.packs.erase(pack);

  Path failed;
  if (DeleteTree(to, failed)) {
    removal.status = ModPackRemoval::kDeleted;
  } else {
    removal.status = ModPackRemoval::kFileLeft;
    removal.message = platform::Utf8FromPath(failed);
  }
  return removal;
}

}  // namespace launcher
