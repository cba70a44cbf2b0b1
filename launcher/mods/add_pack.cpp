/*
 * Installs a mod pack from a zip or a folder into the Mods folder. Addition reads the manifest
 * first, checks the id and the target, fills a staging folder beside the target, and only at the
 * end renames it into place, so a half-copied pack never carries the pack's name. A replaced pack
 * is moved aside under a prefixed name, from which FinishInterruptedReplacements can restore it.
 * The outcome, good or bad, goes into one ModPackAdd.
 */
#include "launcher/mods/add_pack.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/strings.h"
#include "common/utf8.h"
#include "launcher/mods/key_value.h"
#include "launcher/mods/pack_files.h"
#include "launcher/zip/zip_archive.h"
#include "platform/files.h"

namespace launcher {
namespace {

// No pack's folder can have such a name, because IsValidModPackId refuses ids that start with a
// dot or hold a space.
constexpr std::string_view kReplacedPrefix = ".replaced ";

using platform::Path;

constexpr std::string_view kManifest = "mod.toml";
constexpr size_t kLongestId = 64;
// 64 MB on top of the unpacked sizes that CheckZipNames adds up.
constexpr uint64_t kSpaceMargin = 64 << 20;
constexpr uint64_t kMegabyte = 1 << 20;

// Where the pack lies in an archive: the entries that start with the prefix ("" or "Folder/").
struct ZipPack {
  std::string prefix;
  const ZipEntry* manifest = nullptr;
};

// A manifest at the top level wins at once. Otherwise exactly one first-level folder must hold
// one: "Pack/mod.toml" gives the prefix "Pack/", while "a/b/mod.toml" is ignored and two such
// folders give nothing. Letter case does not matter for the manifest's name.
std::optional<ZipPack> FindZipPack(const ZipArchive& archive) {
  std::optional<ZipPack> candidate;
  int candidates = 0;
  for (const ZipEntry& entry : archive.entries()) {
    const std::string lower = common::ToLower(entry.name);
    if (lower == kManifest) return ZipPack{"", &entry};
    const size_t slash = lower.find('/');
    if (slash != std::string::npos && lower.substr(slash + 1) == kManifest) {
      // The slash was found in the lower-case copy but cuts the original name, so ToLower must
      // leave every byte in its place.
      candidate = ZipPack{entry.name.substr(0, slash + 1), &entry};
      ++candidates;
    }
  }
  if (candidates != 1) return std::nullopt;
  return candidate;
}

// What the message shows of a name that is refused: no control characters, and no bytes of a
// name that is not UTF-8.
std::string CleanName(std::string_view name) {
  const bool valid = common::IsValidUtf8(name);
  std::string clean(name);
  for (char& c : clean) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (!valid && byte >= 0x80)) c = '?';
  }
  return clean;
}

bool IsSafeRelativePath(std::string_view relative) {
  if (relative.starts_with('/') || !common::IsValidUtf8(relative)) return false;
  // One part that is not a valid file name refuses the whole path. These names later decide where
  // FillFromZip writes.
  return std::ranges::all_of(common::Split(relative, '/'), common::IsValidFileName);
}

// The entries of the pack, without folders and the prefix itself.
std::vector<const ZipEntry*> PackEntries(const ZipArchive& archive, const std::string& prefix) {
  std::vector<const ZipEntry*> entries;
  for (const ZipEntry& entry : archive.entries()) {
    if (entry.name.ends_with('/') || !entry.name.starts_with(prefix) || entry.name == prefix) {
      continue;
    }
    entries.push_back(&entry);
  }
  return entries;
}

// One addition, meant to run once. A step that returns false has already put the status into the
// result, so Run just stops. The result and the staging path belong to AddModPackTask, which still
// needs them if a step throws.
class Addition {
 public:
  // `staging` names the staging folder while it may exist.
  Addition(const Path& mods_folder, const Path& source, bool replace, ModPackAdd& result,
           Path& staging)
      : mods_(mods_folder),
        source_(source),
        replace_(replace),
        result_(result),
        staging_(staging) {}

  void Run();

 private:
  bool FindSource();
  bool ReadZipManifest();
  bool ReadFolderManifest();
  bool CheckZipNames();
  bool CheckTarget();
  bool PrepareStaging();
  bool FillFromZip();
  bool FillFromFolder();
  void PutInPlace();
  bool FailModPackAdd(std::string message);
  void Finish(int32_t status) { result_.status = status; }

  Path mods_;
  Path source_;
  bool replace_;
  ModPackAdd& result_;

  bool is_zip_ = false;
  ZipArchive archive_;
  ZipPack zip_pack_;
  // Points into archive_, which must stay open and unchanged until FillFromZip is done.
  std::vector<const ZipEntry*> zip_entries_;
  uint64_t bytes_needed_ = 0;
  Path pack_folder_;  // For a folder source.
  Path target_;
  Path& staging_;
  // Set by CheckTarget when a pack with the same id is installed and may be replaced; PutInPlace
  // then moves the old one aside.
  bool replacing_ = false;
};

void Addition::Run() {
  if (!FindSource()) return;
  if (!(is_zip_ ? ReadZipManifest() : ReadFolderManifest())) return;
  // Must come before CheckTarget and PrepareStaging, which build paths from the id.
  if (!IsValidModPackId(result_.id)) return Finish(ModPackAdd::kNotAModPack);
  if (is_zip_ && !CheckZipNames()) return;
  if (!CheckTarget() || !PrepareStaging()) return;
  if (!(is_zip_ ? FillFromZip() : FillFromFolder())) return;
  PutInPlace();
}

bool Addition::FindSource() {
  // The manifest itself may be given as the source; its folder is then taken.
  if (common::ToLower(platform::Utf8FromPath(source_.filename())) == kManifest) {
    source_ = source_.parent_path();
  }
  const auto info = platform::Stat(source_);
  if (!info) {
    Finish(ModPackAdd::kNotAModPack);
    return false;
  }
  // The kind is tested before the extension, so a folder named "pack.zip" is still treated as a
  // folder.
  if (info->kind == platform::FileKind::kFolder) return true;
  const std::string extension = common::ToLower(platform::Utf8FromPath(source_.extension()));
  if (extension == ".zip") {
    is_zip_ = true;
    return true;
  }
  Finish(extension == ".rar" || extension == ".7z" ? ModPackAdd::kNotAZip
                                                   : ModPackAdd::kNotAModPack);
  return false;
}

void TakeManifest(const KeyValues& manifest, ModPackAdd& result) {
  result.id = GetKeyValue(manifest, "id");
  result.name = GetKeyValue(manifest, "name");
  if (result.name.empty()) result.name = result.id;
  result.version = GetKeyValue(manifest, "version");
  for (const auto& [key, value] : manifest) {
    // "name_de" with a value is kept under "de"; an empty translation is left out.
    if (key.starts_with("name_") && !value.empty()) result.names[key.substr(5)] = value;
  }
}

bool Addition::ReadZipManifest() {
  std::string error;
  // An archive that cannot be read is a failure with a message, unlike one that opens but holds no
  // pack.
  if (!archive_.Open(source_, error)) return FailModPackAdd(error);
  const auto pack = FindZipPack(archive_);
  if (!pack) {
    Finish(ModPackAdd::kNotAModPack);
    return false;
  }
  zip_pack_ = *pack;
  std::vector<uint8_t> bytes;
  if (!archive_.Extract(*zip_pack_.manifest, bytes, error)) return FailModPackAdd(error);
  TakeManifest(ParseKeyValueText(common::WithoutByteOrderMark(common::AsText(bytes))), result_);
  return true;
}

bool Addition::ReadFolderManifest() {
  if (platform::IsFile(ManifestPath(source_))) {
    pack_folder_ = source_;
  } else if (const auto entries = platform::ListFolder(source_)) {
    int candidates = 0;
    for (const platform::FolderEntry& entry : *entries) {
      const Path folder = source_ / entry.name;
      if (platform::IsFolder(folder) && platform::IsFile(ManifestPath(folder))) {
        pack_folder_ = folder;
        ++candidates;
      }
    }
    // With no pack folder or several there is no telling which is meant, so the path is cleared
    // and the test below reports that this is not a pack.
    if (candidates != 1) pack_folder_.clear();
  }
  const auto manifest =
      pack_folder_.empty() ? std::nullopt : ReadKeyValueFile(ManifestPath(pack_folder_));
  if (!manifest) {
    Finish(ModPackAdd::kNotAModPack);
    return false;
  }
  TakeManifest(*manifest, result_);
  return true;
}

bool Addition::CheckZipNames() {
  // All names are checked before anything is written, so a bad one leaves nothing to clean up.
  zip_entries_ = PackEntries(archive_, zip_pack_.prefix);
  for (const ZipEntry* entry : zip_entries_) {
    if (!IsSafeRelativePath(std::string_view(entry->name).substr(zip_pack_.prefix.size()))) {
      return FailModPackAdd("a name in the archive Windows cannot take: " + CleanName(entry->name));
    }
    bytes_needed_ += entry->uncompressed_size;
  }
  bytes_needed_ += kSpaceMargin;
  return true;
}

bool Addition::CheckTarget() {
  target_ = mods_ / platform::PathFromUtf8(result_.id);
  if (!platform::Stat(target_)) return true;
  const auto installed = ReadKeyValueFile(ManifestPath(target_));
  // The folder belongs to something else if its manifest cannot be read or names another id. The
  // comparison is exact: where the file system ignores case, adding "Mod" over an installed "mod"
  // ends here.
  if (!installed || GetKeyValue(*installed, "id") != result_.id) {
    Finish(ModPackAdd::kFolderTaken);
    return false;
  }
  std::error_code error;
  // The source is the installed pack itself: it counts as added and nothing is copied. The false
  // only stops Run before it would replace the pack with itself. The form with an error code does
  // not throw, and a failed comparison counts as different.
  if (!is_zip_ && std::filesystem::equivalent(pack_folder_, target_, error)) {
    Finish(ModPackAdd::kAdded);
    return false;
  }
  if (!replace_) {
    result_.installed_version = GetKeyValue(*installed, "version");
    Finish(ModPackAdd::kAlreadyInstalled);
    return false;
  }
  replacing_ = true;
  return true;
}

bool Addition::PrepareStaging() {
  // A pack unpacked into the game's folder holds the Mods folder: copying it would copy itself.
  if (!is_zip_ && LiesWithin(mods_, pack_folder_)) {
    return FailModPackAdd("the folder holds the Mods folder itself: " +
                          platform::Utf8FromPath(pack_folder_));
  }
  // Lies in the Mods folder next to the target, so that the last step is a rename and not another
  // copy.
  const Path staging = mods_ / platform::PathFromUtf8(".adding " + result_.id);
  (void)platform::CreateFolders(mods_);
  (void)platform::RemoveTree(staging);
  // The removal's own result is ignored; what counts is that nothing is there now. Only a
  // "missing" error is accepted, and links are not followed, so a dangling link also counts as
  // left over.
  const auto left = platform::Stat(staging, platform::Links::kDoNotFollow);
  if (left || !platform::IsMissing(left.error())) {
    return FailModPackAdd("a folder an earlier addition left could not be deleted: " +
                          platform::Utf8FromPath(staging));
  }
  if (is_zip_) {
    const auto free = platform::FreeDiskSpace(mods_);
    // When the free space cannot be found out, the addition goes on and a full disk shows up as a
    // write error.
    if (free && *free < bytes_needed_) {
      return FailModPackAdd(fmt::format("not enough free space: {} MB needed, {} MB free",
                                        bytes_needed_ / kMegabyte, *free / kMegabyte));
    }
  }
  // Set only now, because from here on FailModPackAdd deletes this folder.
  staging_ = staging;
  // The folder copy makes its own: on Windows it will not copy into a folder that exists.
  if (is_zip_) (void)platform::CreateFolders(staging_);
  return true;
}

bool Addition::FillFromZip() {
  std::vector<uint8_t> bytes;
  for (const ZipEntry* entry : zip_entries_) {
    std::string error;
    if (!archive_.Extract(*entry, bytes, error)) return FailModPackAdd(error);
    // The prefix is dropped: "Pack/data/a.bin" is written to "data/a.bin" in the staging folder.
    const Path file = PackPath(staging_, entry->name.substr(zip_pack_.prefix.size()));
    (void)platform::CreateFolders(file.parent_path());
    auto out = platform::File::Open(file, platform::File::Mode::kCreate);
    // Write and Close yield an error that tests true. Close is checked too, since a write may fail
    // only there. A folder that could not be created shows up as a failed Open.
    if (!out || out->Write(bytes) || out->Close()) {
      return FailModPackAdd("cannot write " + platform::Utf8FromPath(file));
    }
  }
  // One flush for the whole tree before the rename makes it the pack.
  if (platform::SyncTree(staging_))
    return FailModPackAdd("cannot write " + platform::Utf8FromPath(staging_));
  return true;
}

bool Addition::FillFromFolder() {
  std::error_code error;
  std::filesystem::copy(
      pack_folder_, staging_,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      error);
  if (error) return FailModPackAdd(platform::ErrorMessage(error));
  if (platform::SyncTree(staging_))
    return FailModPackAdd("cannot write " + platform::Utf8FromPath(staging_));
  return true;
}

// A new pack takes one rename. A replacement takes two, the old pack aside and the new one in, and
// between them no pack has the target's name.
void Addition::PutInPlace() {
  const std::string target = platform::Utf8FromPath(target_);
  if (!replacing_) {
    if (const auto error = platform::Rename(staging_, target_)) {
      FailModPackAdd(fmt::format("cannot write {} ({})", target, error.value()));
      return;
    }
    return Finish(ModPackAdd::kAdded);
  }
  const Path aside = mods_ / platform::PathFromUtf8(std::string(kReplacedPrefix) + result_.id);
  (void)platform::RemoveTree(aside);
  // If this fails, the installed pack has not moved, and only the staging folder is removed.
  if (const auto error = platform::Rename(target_, aside)) {
    FailModPackAdd(fmt::format("cannot replace {} ({})", target, error.value()));
    return;
  }
  if (const auto error = platform::Rename(staging_, target_)) {
    // Tries to put the old pack back. A true result means that this failed as well, so the message
    // tells where the old pack lies.
    if (platform::Rename(aside, target_)) {
      FailModPackAdd(fmt::format("cannot write {} ({}); the pack installed before lies in {}",
                                 target, error.value(), platform::Utf8FromPath(aside)));
    } else {
      FailModPackAdd(fmt::format("cannot write {} ({})", target, error.value()));
    }
    return;
  }
  (void)platform::RemoveTree(aside);
  Finish(ModPackAdd::kReplaced);
}

bool Addition::FailModPackAdd(std::string message) {
  // The path is emptied as the folder is removed, so AddModPackTask finds nothing left to delete.
  // The return value is always false, which lets a step fail in one statement.
  if (!staging_.empty()) (void)platform::RemoveTree(std::exchange(staging_, {}));
  result_.status = ModPackAdd::kFailed;
  result_.message = std::move(message);
  return false;
}

}  // namespace

// The id becomes a folder name in the Mods folder, so it must be 1 to 64 characters from a small
// ASCII set. The reserved names are compared in lower case, so "Enabled.TXT" is refused too.
bool IsValidModPackId(std::string_view id) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  };
  const std::string lower = common::ToLower(id);
  return !id.empty() && id.size() <= kLongestId && std::ranges::all_of(id, allowed) &&
         !id.starts_with('.') && common::IsValidFileName(id) && lower != "enabled.txt" &&
         lower != "enabled.txt.tmp";
}

// Settles each ".replaced X" folder. If X exists, the new pack got in and the old one is deleted;
// if X is missing, the run ended between the two renames and the old pack gets its name back.
// After any other error both are left alone. It must not run during an addition, whose moved pack
// it would take for a leftover.
void FinishInterruptedReplacements(const Path& mods_folder) {
  for (const platform::FolderEntry& entry : platform::ListFolder(mods_folder).value_or({})) {
    const std::string name = platform::Utf8FromPath(entry.name);
    if (!name.starts_with(kReplacedPrefix)) continue;
    const Path aside = mods_folder / entry.name;
    const Path pack = mods_folder / platform::PathFromUtf8(name.substr(kReplacedPrefix.size()));
    const auto there = platform::Stat(pack, platform::Links::kDoNotFollow);
    if (there) {
      (void)platform::RemoveTree(aside);
    } else if (platform::IsMissing(there.error())) {
      (void)platform::Rename(aside, pack);
    }
  }
}

ModPackAdd AddModPackTask(const Path& mods_folder, const Path& source, bool replace) {
  ModPackAdd result;
  // Declared outside the try block, so the path is still known once the Addition is gone.
  Path staging;
  try {
    Addition(mods_folder, source, replace, result, staging).Run();
  } catch (const std::exception& exception) {
    // Starts the result afresh, which drops the id and names read so far and puts the status back
    // to its default.
    result = {.message = exception.what()};
  } catch (...) {
    result = {.message = "unexpected error"};
  }
  // After an exception the staging folder may still be there; a normal failure has removed it.
  if (result.status == ModPackAdd::kFailed && !staging.empty()) (void)platform::RemoveTree(staging);
  return result;
}

}  // namespace launcher
