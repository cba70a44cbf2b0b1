/*
 * Finds the user's folders by the XDG rules, from the environment, the desktop's own list and the
 * home folder, in that order of preference. An empty path means that no home folder could be found
 * to build on.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

Path HomeFolder() {
  if (const auto home = GetEnvironment("HOME"); home && !home->empty()) return *home;
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> texts;
  // `found` stays null when there is no entry or its texts do not fit the buffer. The entry's
  // strings point into `texts`, so the path is built before that goes.
  getpwuid_r(getuid(), &entry, texts.data(), texts.size(), &found);
  return found ? Path(found->pw_dir) : Path();
}

Path BelowHome(const Path& relative) {
  // Joining to an empty home would give a relative path, which would land in the current folder.
  const Path home = HomeFolder();
  return home.empty() ? home : home / relative;
}

// XDG has a relative value count as unset.
Path BaseFolder(const std::string& variable, const Path& default_below_home) {
  const Path folder = GetEnvironment(variable).value_or("");
  return folder.is_absolute() ? folder : BelowHome(default_below_home);
}

// The desktop names it in a line XDG_DOCUMENTS_DIR="$HOME/name" or XDG_DOCUMENTS_DIR="/path".
Path DocumentsFolder() {
  constexpr std::string_view kKey = "\nXDG_DOCUMENTS_DIR=\"";
  constexpr std::string_view kHome = "$HOME/";
  const Path list = BaseFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
  // The added newline lets the key match on the first line too, while a line that starts with #
  // cannot match.
  const std::string text = "\n" + ReadFileText(list).value_or("");
  // Searching from the end makes the last assignment count, as it would in a shell.
  if (const size_t line = text.rfind(kKey); line != std::string::npos) {
    std::string_view value = std::string_view(text).substr(line + kKey.size());
    value = value.substr(0, value.find_first_of("\"\n"));
    if (value.starts_with(kHome)) return BelowHome(value.substr(kHome.size()));
    if (value.starts_with('/')) return value;
  }
  return BelowHome("Documents");
}

}  // namespace

Path UserFolder(KnownFolder folder) {
  return folder == KnownFolder::kDocuments ? DocumentsFolder()
                                           : BaseFolder("XDG_DATA_HOME", ".local/share");
}

Path PackageInstallerProgram() {
  return {};
}

}  // namespace platform
