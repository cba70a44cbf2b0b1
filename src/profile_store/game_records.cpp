/*
 * Keeps one folder per game below the store's games folder, named after the title id and holding a
 * game.toml and perhaps an icon.png. Reading takes the title id from the folder's name, since the
 * record itself does not hold it. Text and picture are written separately, and both writers refuse
 * a title id of 0 or a store that is not writable.
 */
#include "src/profile_store/game_records.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "common/strings.h"
#include "platform/files.h"
#include "src/profile_store/layout.h"
#include "src/profile_store/toml_file.h"

namespace profile_store {
namespace {

using platform::Path;

constexpr std::string_view kRecordFile = "game.toml";
constexpr std::string_view kIconFile = "icon.png";

std::optional<GameEntry> ReadGameEntry(const Path& folder) {
  // Must come first: the title id below is dereferenced unchecked, and only a name of eight
  // hexadecimal digits is sure to parse.
  if (!IsTitleIdFolderName(folder.filename())) return std::nullopt;
  const auto table = ReadTomlFile(folder / kRecordFile);
  if (!table) return std::nullopt;
  return GameEntry{
      .title_id = *common::ParseInteger<uint32_t>(platform::Utf8FromPath(folder.filename()), 16),
      .name = TextOr(*table, "name"),
      .accent = static_cast<uint32_t>(IntegerOr(*table, "accent")),
      .icon = TextOr(*table, "icon"),
      .icon_path = platform::IsFile(folder / kIconFile) ? folder / kIconFile : Path(),
      .launcher = platform::PathFromUtf8(TextOr(*table, "launcher")),
      .version = TextOr(*table, "version"),
      .seen = IntegerOr(*table, "seen"),
      .folder = folder,
  };
}

}  // namespace

std::vector<GameEntry> ReadGameEntries(const Path& root) {
  std::vector<GameEntry> games;
  if (root.empty()) return games;
  const Path folder = root / kGamesFolder;
  // A games folder that cannot be listed gives an empty result, just like one without games.
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).value_or({})) {
    if (auto game = ReadGameEntry(folder / entry.name)) games.push_back(std::move(*game));
  }
  return games;
}

bool WriteGameEntry(const ProfileStore& store, const GameEntry& entry) {
  if (!store.IsWritable() || entry.title_id == 0) return false;
  // The keys must match those that ReadGameEntry looks up. Numbers stand bare and in decimal, so
  // an accent of 0xFF0000 is written as 16711680.
  const std::string text = fmt::format(
      "# A game whose launcher ran: what the other launchers show of it.\n"
      "name = {}\n"
      "accent = {}\n"
      "icon = {}\n"
      "launcher = {}\n"
      "version = {}\n"
      "seen = {}\n",
      TomlQuote(entry.name), entry.accent, TomlQuote(entry.icon),
      TomlQuote(platform::Utf8FromPath(entry.launcher)), TomlQuote(entry.version), entry.seen);
  return WriteFileAtomic(GameFolder(store.root, entry.title_id) / kRecordFile, text);
}

bool ProfileStore::WriteGameIcon(uint32_t title_id, std::span<const uint8_t> png) const {
  if (!IsWritable() || title_id == 0 || png.empty()) return false;
  const Path target = GameFolder(root, title_id) / kIconFile;
  const auto present = platform::ReadFileBytes(target);
  // The same bytes count as success without a write. A picture that is missing or cannot be read
  // is written anew.
  return (present && std::ranges::equal(*present, png)) || WriteFileAtomic(target, png);
}

}  // namespace profile_store
