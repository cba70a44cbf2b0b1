/*
 * Decides whether the pipelines need preparing by comparing a text stamp with the present files
 * and graphics devices. The check first settles the cases that need no comparison: nothing to
 * prepare, no stamp, or a stamp with another first line. It then feeds the remaining lines to a
 * StampReader, which reports the first outdated one and remembers what it has matched. Its two
 * flags are complete only once every line has been read without such a report.
 */
#include "launcher/pipelines/stamp_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "common/file_stamp.h"
#include "common/identity.h"
#include "common/strings.h"
#include "launcher/base/folders.h"
#include "launcher/base/log.h"
#include "platform/files.h"

namespace launcher {
namespace {

constexpr std::string_view kStampVersionLine = "kestrane prepared 1";

// The id is padded to eight upper-case hex digits: 0x1A2B with ".prepared" would give
// "00001A2B.prepared".
std::string TitleFileName(std::string_view extension) {
  return fmt::format("{:08X}{}", common::kTitleId, extension);
}

// The first word of `line`, and the rest after the white space that follows it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view line) {
  // The min calls turn npos into the length, since substr throws for a position past the end. A
  // blank line so yields two empty views, and Outdated passes over it.
  line = line.substr(std::min(line.find_first_not_of(" \t\r"), line.size()));
  const size_t end = std::min(line.find_first_of(" \t\r"), line.size());
  std::string_view rest = line.substr(end);
  rest = rest.substr(std::min(rest.find_first_not_of(" \t\r"), rest.size()));
  return {line.substr(0, end), rest};
}

class StampReader {
 public:
  StampReader(const platform::Path& game_folder, const std::vector<std::string>& identities)
      : game_folder_(game_folder), identities_(identities) {}

  // True when the line shows that the pipelines must be prepared again.
  bool Outdated(std::string_view line) {
    const auto [word, rest] = SplitWord(line);
    if (word == "driver") return DriverChanged(rest);
    if (word == "file") return FileChanged(rest);
    return false;
  }

  bool list_named() const { return list_named_; }
  bool driver_matched() const { return driver_matched_; }

 private:
  bool DriverChanged(std::string_view identity) {
    // The first driver line decides: if no present device has its identity, the stamp is outdated.
    // After a match, further driver lines are ignored.
    if (driver_matched_) return false;
    driver_matched_ = std::ranges::find(identities_, identity) != identities_.end();
    if (!driver_matched_) {
      LogLine("pipelines: the graphics driver changed since the last preparation ({})", identity);
    }
    return !driver_matched_;
  }

  bool FileChanged(std::string_view fields) {
    // The name comes last so that it may hold spaces: "1200 99 my list.bin" splits into size 1200,
    // time 99 and name "my list.bin".
    const auto [size, after_size] = SplitWord(fields);
    const auto [time, name] = SplitWord(after_size);
    const platform::Path path = game_folder_ / platform::PathFromUtf8(name);
    if (name.empty() || common::FileStamp(path) != fmt::format("{} {}", size, time)) {
      LogLine("pipelines: {} changed since the last preparation", name);
      return true;
    }
    if (name == TitleFileName(".pipelines.list")) list_named_ = true;
    return false;
  }

  const platform::Path& game_folder_;
  const std::vector<std::string>& identities_;
  bool list_named_ = false;
  bool driver_matched_ = false;
};

}  // namespace

platform::Path PipelinesFolder(const platform::Path& game_folder) {
  return ResolveUserDataFolder(game_folder) / "cache" / "kestrane";
}

platform::Path PipelineListPath(const platform::Path& game_folder) {
  return game_folder / TitleFileName(".pipelines.list");
}

bool PipelinesStampCheck(const platform::Path& game_folder) {
  return PipelinesStampCheck(game_folder, VulkanDeviceIdentities());
}

bool PipelinesStampCheck(const platform::Path& game_folder,
                         const std::vector<std::string>& device_identities) {
  const platform::Path folder = PipelinesFolder(game_folder);
  const bool has_list = static_cast<bool>(platform::Stat(PipelineListPath(game_folder)));
  if (!has_list && !platform::Stat(folder / TitleFileName(".pipelines"))) return false;

  const auto stamp = platform::ReadFileText(folder / TitleFileName(".prepared"));
  if (!stamp) {
    LogLine("pipelines: no preparation stamp yet");
    return true;
  }
  // The lines are views into the stamp's text, which must outlive the reader loop.
  std::vector<std::string_view> lines = common::Split(*stamp, '\n');
  if (lines.front() != kStampVersionLine) {
    LogLine("pipelines: a stamp of another version");
    return true;
  }
  StampReader reader(game_folder, device_identities);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (reader.Outdated(lines[i])) return true;
  }
  // The loop compares only files that the stamp names, so a list added since then has to be caught
  // here.
  if (has_list && !reader.list_named()) {
    LogLine("pipelines: a pipeline list the last preparation did not have");
    return true;
  }
  // A stamp without a driver line is outdated too. With no device identities at all, nothing can
  // match, so the answer is true whenever there is something to prepare.
  return !reader.driver_matched();
}

}  // namespace launcher
