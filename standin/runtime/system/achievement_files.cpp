/*
 * Turns a title's achievements into PNG and TOML files, and keeps the player's unlocks in a TOML
 * file of their own. Descriptions are built in memory, icon by icon, and the TOML that refers to
 * the icons is written at the end. Unlocks are read into a map, and recorded by reading the file,
 * changing one entry and writing the whole back. Both kinds of writing go through UpdateFile, and
 * the first error ends the work and is returned.
 */
#include "standin/runtime/system/achievement_files.h"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <sstream>

#include "standin/runtime/base/files.h"
#include "standin/runtime/base/toml_file.h"
#include "standin/support/strings.h"

namespace qor::system {
namespace {

constexpr char kLanguage[] = "en";
constexpr char kUnlocksComment[] = "# Achievement unlock state - managed by Qorlith runtime\n\n";
// Stands in for a time that is missing or zero. It must not be 0 itself, which AchievementManager
// takes to mean locked.
constexpr uint64_t kUnknownUnlockTime = 1;

std::string EncodeIcon(const std::vector<uint8_t>& rgba) {
  constexpr int kChannels = 4;
  const auto append = [](void* png, void* bytes, int size) {
    static_cast<std::string*>(png)->append(static_cast<const char*>(bytes), size);
  };
  std::string png;
  // The closing 0 is the stride: rows follow each other without padding, so `rgba` must hold the
  // icon size squared times 4 bytes.
  stbi_write_png_to_func(append, &png, kAchievementIconSize, kAchievementIconSize, kChannels,
                         rgba.data(), 0);
  return png;
}

std::string ToText(const toml::table& table) {
  std::ostringstream text;
  text << table << '\n';
  return text.str();
}

// Compares before it writes, so an unchanged file keeps its modification time. A file that cannot
// be read counts as different and is replaced.
std::error_code UpdateFile(const std::filesystem::path& file, const std::string& content) {
  const auto present = platform::ReadFileText(file);
  if (present && *present == content) return {};
  if (const auto error = platform::CreateFolders(file.parent_path())) return error;
  return standin::ReplaceFile(file, content);
}

toml::table InOneLanguage(const std::string& text) {
  toml::table texts{{kLanguage, text}};
  texts.is_inline(true);
  return texts;
}

}  // namespace

std::error_code WriteAchievementDescriptions(const std::filesystem::path& folder, uint32_t title_id,
                                             const TitleResources& resources) {
  const std::string title = fmt::format("{:08X}", title_id);
  toml::array descriptions;
  for (const AchievementInfo& achievement : resources.achievements) {
    // Serves both as the path below `folder` and as the text in the TOML, so the two cannot drift
    // apart. Title 0x1234 and achievement 5 give "00001234/5.png".
    const std::string icon = fmt::format("{}/{}.png", title, achievement.id);
    if (const auto error = UpdateFile(folder / icon, EncodeIcon(achievement.icon))) return error;
    descriptions.push_back(toml::table{
        {"id", achievement.id},
        {"gamerscore", achievement.gamerscore},
        {"flags", achievement.flags},
        {"label", InOneLanguage(achievement.label)},
        {"description", InOneLanguage(achievement.description)},
        {"unachieved_description", InOneLanguage(achievement.unachieved_description)},
        {"icon", icon},
    });
  }
  if (!resources.picture.empty()) {
    const auto error = UpdateFile(folder / title / "title.png", EncodeIcon(resources.picture));
    if (error) return error;
  }
  // Last, so that whoever finds it finds its icons too.
  const toml::table root{{"default_language", kLanguage}, {"achievements", descriptions}};
  return UpdateFile(folder / (title + ".info.toml"), ToText(root));
}

std::map<uint32_t, uint64_t> ReadUnlocks(const std::filesystem::path& file) {
  std::map<uint32_t, uint64_t> unlocks;
  // A file that yields no table counts as one without unlocks; the caller is not told.
  const toml::table root = ReadTomlFile(file).value_or(toml::table());
  if (const toml::table* unlocked = root["unlocked"].as_table()) {
    for (const auto& [key, record] : *unlocked) {
      const auto id = support::ParseInteger<uint32_t>(key.str());
      if (!id || !record.is_table()) continue;
      // A record without an integer here still counts as unlocked, at kUnknownUnlockTime.
      const uint64_t time = (*record.as_table())["filetime"].value_or(int64_t{0});
      unlocks[*id] = time != 0 ? time : kUnknownUnlockTime;
    }
  }
  return unlocks;
}

std::error_code RecordUnlock(const std::filesystem::path& file, uint32_t id, uint64_t time) {
  std::optional<toml::table> root = ReadTomlFile(file);
  // Unlike ReadUnlocks this must fail, since going on with an empty table would overwrite the
  // unlocks that could not be read.
  if (!root) return std::make_error_code(std::errc::io_error);
  // emplace leaves an existing value as it is. If that is not a table, as_table() gives null and
  // the file stays untouched.
  toml::table* unlocked = root->emplace<toml::table>("unlocked").first->second.as_table();
  if (!unlocked) return std::make_error_code(std::errc::invalid_argument);
  unlocked->insert_or_assign(std::to_string(id),
                             toml::table{{"filetime", static_cast<int64_t>(time)}});
  // The parser drops comments, so the heading is put back at each write.
  return UpdateFile(file, kUnlocksComment + ToText(*root));
}

}  // namespace qor::system
