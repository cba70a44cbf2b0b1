/*
 * Picks the number of a new log from the names already in the folder, deletes the files of old
 * runs and creates the log.
 */
#include "launcher/base/log_files.h"

#include <fmt/core.h>

#include <algorithm>
#include <string_view>

#include "common/strings.h"

namespace launcher {
namespace {

constexpr std::string_view kPrefix = "launcher_";
constexpr size_t kMaxDigits = 9;
constexpr uint32_t kRunsKept = 20;

// Launchers that start together may pick the same number; the loser takes the next.
constexpr int kCreateAttempts = 8;

std::optional<uint32_t> RunNumber(const platform::Path& file_name) {
  const std::string name = platform::Utf8FromPath(file_name);
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(kPrefix.size());
  const size_t digits = rest.find_first_of("_.");
  // Also rejects names without a separator, where find_first_of gives npos. Nine digits leave room
  // in 32 bits for the additions below.
  if (digits > kMaxDigits) return std::nullopt;
  return common::ParseInteger<uint32_t>(rest.substr(0, digits));
}

}  // namespace

std::optional<LogFile> OpenNextLogFile(const platform::Path& folder) {
  if (platform::CreateFolders(folder)) return std::nullopt;
  const auto entries = platform::ListFolder(folder).value_or({});

  uint32_t next = 1;
  for (const platform::FolderEntry& entry : entries) {
    next = std::max(next, RunNumber(entry.name).value_or(0) + 1);
  }
  for (const platform::FolderEntry& entry : entries) {
    const auto number = RunNumber(entry.name);
    // With next at 30, runs up to 10 go; 11 to 29 and the new one make twenty.
    if (number && *number + kRunsKept <= next) (void)platform::Remove(folder / entry.name);
  }

  for (int attempt = 0; attempt < kCreateAttempts; ++attempt, ++next) {
    auto file = platform::File::Open(folder / fmt::format("{}{:03}.log", kPrefix, next),
                                     platform::File::Mode::kCreateNew);
    if (file) return LogFile{std::move(*file), folder, next};
  }
  // Any failure to create uses up an attempt, so an unwritable folder ends here too.
  return std::nullopt;
}

}  // namespace launcher
