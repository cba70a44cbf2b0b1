/*
 * Writes formatted log lines to a file and holds them in memory until that file is open. Open
 * takes either the configured file or a new numbered one, for which it first deletes the oldest
 * numbered files. It then writes the held lines, and from there on each message goes directly to
 * the file.
 */
#include "standin/runtime/base/log_file_sink.h"

#include <fmt/format.h>

#include <set>

#include "standin/support/strings.h"

namespace qor {
namespace {

constexpr size_t kKeptLogFiles = 20;
// Compared before a line is added, so the text may pass the limit by part of one line; later lines
// are dropped.
constexpr size_t kEarlyLinesLimit = 64 * 1024;
// Other runs of the program may be taking numbers at the same moment.
constexpr uint32_t kNumbersToTry = 16;
constexpr std::string_view kExtension = ".log";

// Pads to at least three digits: for the name "demo", 7 gives demo_007.log and 1000 gives
// demo_1000.log.
platform::Path NumberedFile(const LogConfig& config, uint32_t number) {
  return config.log_folder /
         platform::PathFromUtf8(fmt::format("{}_{:03}{}", config.app_name, number, kExtension));
}

std::set<uint32_t> NumbersInUse(const LogConfig& config) {
  const std::string prefix = config.app_name + "_";
  std::set<uint32_t> numbers;
  for (const auto& entry : platform::ListFolder(config.log_folder).value_or({})) {
    const std::string name = platform::Utf8FromPath(entry.name);
    if (!name.starts_with(prefix) || !name.ends_with(kExtension)) continue;
    // The lengths cannot underflow: the prefix ends in "_", which the extension lacks, so the two
    // never overlap in a name.
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
    if (const auto number = support::ParseInteger<uint32_t>(digits)) numbers.insert(*number);
  }
  return numbers;
}

platform::Result<platform::File> OpenNumberedFile(const LogConfig& config) {
  if (const auto error = platform::CreateFolders(config.log_folder)) return error;
  std::set<uint32_t> numbers = NumbersInUse(config);
  // Follows the highest number and leaves gaps alone, so a higher number means a newer file: 3 and
  // 7 in use give 8.
  const uint32_t first = numbers.empty() ? 1 : *numbers.rbegin() + 1;
  // Makes room for the new file: with 1 to 20 in use, 1 is removed and 21 is opened. A number
  // leaves the set even if its file could not be removed, so the loop ends.
  for (; numbers.size() >= kKeptLogFiles; numbers.erase(numbers.begin())) {
    (void)platform::Remove(NumberedFile(config, *numbers.begin()));
  }
  for (uint32_t attempt = 0;; ++attempt) {
    auto file = platform::File::Open(NumberedFile(config, first + attempt),
                                     platform::File::Mode::kCreateNew);
    if (file || attempt == kNumbersToTry) return file;
  }
}

}  // namespace

std::error_code LogFileSink::Open(const LogConfig& config) {
  auto file = config.log_file.empty()
                  ? OpenNumberedFile(config)
                  : platform::File::Open(config.log_file, platform::File::Mode::kCreate);
  if (!file) return file.error();
  // The base class holds this mutex around sink_it_, so no new line can get in before the early
  // ones. A failed open has returned by now and leaves them in place for another try.
  const std::lock_guard lock(mutex_);
  file_ = std::move(*file);
  return file_.Write(std::exchange(early_lines_, {}));
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t buffer;
  formatter_->format(message, buffer);
  const std::string_view line(buffer.data(), buffer.size());
  if (file_.is_open()) {
    (void)file_.Write(line);  // There is nowhere left to report a failure.
  } else if (early_lines_.size() < kEarlyLinesLimit) {
    early_lines_ += line;
  }
}

}  // namespace qor
