/*
 * Replaces the launcher's progress line and builds the text of the preparation stamp.
 * WriteProgress writes its file itself, whereas PreparationStamp only returns text for the caller
 * to save. The stamp is a version line, a line for each file that could be stamped and a driver
 * line; IsSdkLibraryName chooses which neighbours of the executable belong in it.
 */
#include "kestrane/src/tools/preparation_files.h"

#include <fmt/format.h>

#include "common/file_stamp.h"
#include "common/replace_file.h"
#include "common/strings.h"
#include "platform/files.h"

namespace kestrane {
namespace {

// Leads the stamp, so a new number makes it differ from all the earlier ones.
constexpr std::string_view kStampVersionLine = "kestrane prepared 1\n";
constexpr std::string_view kSdkLibraryStem = "qor";

void AddFileLine(std::string& stamp, const platform::Path& path) {
  const std::string file_stamp = common::FileStamp(path);
  // A file without a stamp gets no line, so the text changes when that file appears later.
  if (file_stamp.empty()) return;
  stamp += fmt::format("file {} {}\n", file_stamp, platform::Utf8FromPath(path.filename()));
}

}  // namespace

void WriteProgress(const platform::Path& path, std::string_view stage, uint64_t current,
                   uint64_t total, std::string_view message) {
  if (path.empty()) return;
  std::string line = fmt::format("{} {} {}", stage, current, total);
  if (!message.empty()) line.append(" ").append(message);
  // The launcher reads the file every 100 ms, and the last line must not be lost to that.
  (void)common::ReplaceFile(path, line + "\n");
}

bool IsSdkLibraryName(std::string_view utf8_name) {
  // "qor….dll" on Windows, "libqor….so" elsewhere.
  const std::string model = platform::LibraryFileName(kSdkLibraryStem);
  // With the model "libqor.so", stem is 3, the prefix "libqor" and the suffix ".so":
  // "libqorbase.so" matches.
  const size_t stem = model.find(kSdkLibraryStem);
  const std::string_view prefix = std::string_view(model).substr(0, stem + kSdkLibraryStem.size());
  const std::string_view suffix = std::string_view(model).substr(stem + kSdkLibraryStem.size());
  const std::string name = common::ToLower(utf8_name);
  // The length test stops prefix and suffix from matching the same characters of a short name.
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

std::string PreparationStamp(const platform::Path& executable, const platform::Path& pipeline_list,
                             std::string_view driver_text) {
  std::string stamp(kStampVersionLine);
  AddFileLine(stamp, executable);
  if (const auto entries = platform::ListFolder(executable.parent_path())) {
    for (const platform::FolderEntry& entry : *entries) {
      if (IsSdkLibraryName(platform::Utf8FromPath(entry.name))) {
        AddFileLine(stamp, executable.parent_path() / entry.name);
      }
    }
  }
  AddFileLine(stamp, pipeline_list);
  stamp += fmt::format("driver {}\n", driver_text);
  return stamp;
}

}  // namespace kestrane
