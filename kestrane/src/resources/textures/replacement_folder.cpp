/*
 * Searches a folder and its subfolders for images named by a texture hash, and returns one file
 * for each hash. When several files name the same hash, the first in path order is kept and the
 * others are logged.
 */
#include "kestrane/src/resources/textures/replacement_folder.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "common/strings.h"
#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr std::string_view kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga"};
constexpr ptrdiff_t kHashDigits = 16;

std::optional<uint64_t> HashNamedBy(const platform::Path& name) {
  const std::string extension = common::ToLower(platform::Utf8FromPath(name.extension()));
  if (std::ranges::count(kExtensions, extension) == 0) return std::nullopt;

  const std::string stem = platform::Utf8FromPath(name.stem());
  uint64_t hash = 0;
  const char* digits_end = std::from_chars(stem.data(), stem.data() + stem.size(), hash, 16).ptr;
  // The name must start with exactly 16 hex digits; other text may follow.
  // "0123456789abcdef_wall.png" counts, while 15 or 17 digits do not, nor does a "0x" prefix,
  // where parsing stops after the zero.
  if (digits_end - stem.data() != kHashDigits) return std::nullopt;
  return hash;
}

// Follows links to files, but not to folders. False after an error, which ends the walk.
bool Collect(const platform::Path& folder, std::vector<ReplacementFile>& files) {
  const auto entries = platform::ListFolder(folder);
  // A folder that may not be read is skipped and the walk goes on.
  if (!entries) return entries.error() == std::errc::permission_denied;
  for (const platform::FolderEntry& entry : *entries) {
    const platform::Path path = folder / entry.name;
    if (entry.kind == platform::FileKind::kFolder) {
      if (!Collect(path, files)) return false;
    } else if (const auto hash = HashNamedBy(entry.name); hash && platform::IsFile(path)) {
      files.push_back({*hash, path});
    }
  }
  return true;
}

}  // namespace

std::vector<ReplacementFile> FindReplacementFiles(const platform::Path& folder) {
  std::vector<ReplacementFile> found;
  // After an error the files found so far are still used.
  Collect(folder, found);
  // Sorting makes the choice between duplicates independent of the order in which folders are
  // listed.
  std::ranges::sort(found, std::less{}, &ReplacementFile::path);

  std::vector<ReplacementFile> kept;
  std::unordered_map<uint64_t, const ReplacementFile*> first_by_hash;
  for (const ReplacementFile& file : found) {
    // The map points into found, which must not change from here on.
    if (const auto [first, is_new] = first_by_hash.emplace(file.hash, &file); is_new) {
      kept.push_back(file);
    } else {
      QOR_LOG_WARN(
          "[kestrane] texture replacements: {} and {} name the same texture; the first is used",
          platform::Utf8FromPath(first->second->path), platform::Utf8FromPath(file.path));
    }
  }
  return kept;
}

}  // namespace kestrane
