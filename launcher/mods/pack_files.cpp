/*
 * Lists a pack's files and answers questions about its paths and names. The listing recurses with
 * a growing slash-separated prefix and passes a failure up through each level, so a partial list
 * can be told from a whole one. The other functions stand alone and keep no state between calls.
 */
#include "launcher/mods/pack_files.h"

#include <algorithm>
#include <filesystem>

#include "common/strings.h"
#include "platform/files.h"

namespace launcher {
namespace {

using platform::FileKind;

// Returns false when the walk must end.
bool AddFiles(const platform::Path& folder, const std::string& prefix,
              std::vector<std::string>& files) {
  const auto entries = platform::ListFolder(folder);
  if (!entries) return false;
  for (const platform::FolderEntry& entry : *entries) {
    const std::string name = platform::Utf8FromPath(entry.name);
    const platform::Path path = folder / entry.name;
    FileKind kind = entry.kind;
    if (kind == FileKind::kLink) {
      const auto target = platform::Stat(path);
      // A link whose target cannot be looked at fails the listing instead of being skipped, so a
      // short list does not pass for a full one.
      if (!target) return false;
      // A link to a file counts as the file; one to a folder is not entered.
      if (target->kind != FileKind::kFile) continue;
      kind = FileKind::kFile;
    }
    if (kind == FileKind::kFolder) {
      if (!AddFiles(path, prefix + name + "/", files)) return false;
    } else if (kind == FileKind::kFile && !IsPartFile(name)) {
      files.push_back(prefix + name);
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> ListPackFiles(const platform::Path& folder, bool& ok) {
  ok = true;
  std::vector<std::string> files;
  const auto info = platform::Stat(folder);
  if (!info) {
    ok = platform::IsMissing(info.error());
    return files;
  }
  if (info->kind != FileKind::kFolder) return files;
  ok = AddFiles(folder, "", files);
  return files;
}

bool IsPartFile(std::string_view name) {
  // The 5 below is the length of ".part". "a.part12" passes, while "a.part" has no digits and
  // "a.part1.bak" has other characters after it.
  const size_t part = name.rfind(".part");
  if (part == std::string_view::npos) return false;
  const std::string_view digits = name.substr(part + 5);
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

bool ModPackFolderLess(std::string_view a, std::string_view b) {
  // Bytes compare as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII whether or not char is
  // signed.
  const auto less = [](std::string_view x, std::string_view y) {
    return std::ranges::lexicographical_compare(x, y, [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  };
  const std::string lower_a = common::ToLower(a);
  const std::string lower_b = common::ToLower(b);
  // Names that differ only in case fall through to the exact bytes, which gives them a fixed
  // order.
  if (lower_a != lower_b) return less(lower_a, lower_b);
  return less(a, b);
}

platform::Path ManifestPath(const platform::Path& folder) {
  constexpr std::string_view kManifest = "mod.toml";
  const platform::Path exact = folder / kManifest;
  // The exact name wins where several spellings exist; otherwise the first match in the listing is
  // taken.
  if (platform::Exists(exact)) return exact;
  if (const auto entries = platform::ListFolder(folder)) {
    for (const platform::FolderEntry& entry : *entries) {
      if (common::EqualsIgnoringCase(platform::Utf8FromPath(entry.name), kManifest)) {
        return folder / entry.name;
      }
    }
  }
  return exact;
}

bool LiesWithin(const platform::Path& inner, const platform::Path& outer) {
  std::error_code error;
  const platform::Path inner_form = std::filesystem::weakly_canonical(inner, error);
  if (error) return false;
  const platform::Path outer_form = std::filesystem::weakly_canonical(outer, error);
  if (error) return false;
  // The comparison goes by whole path components: from /m, /m/a is "a", /m itself is ".", and /m2
  // is "../m2", which is outside. Paths with different roots give an empty result, which also
  // counts as outside.
  const platform::Path relative = inner_form.lexically_relative(outer_form);
  return !relative.empty() && *relative.begin() != "..";
}

platform::Path PackPath(const platform::Path& folder, std::string_view relative_utf8) {
  platform::Path path = folder;
  for (const std::string_view part : common::Split(relative_utf8, '/')) {
    path /= platform::PathFromUtf8(part);
  }
  return path;
}

}  // namespace launcher
