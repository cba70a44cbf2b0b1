/*
 * Keeps the record of which patches were made or refused, and decides from it what still needs
 * work. ReadPreparedState parses the text file line by line into maps keyed by the lower-cased
 * path, and WritePreparedStamp writes them back in the same form. JudgePatch compares a record
 * with the present sizes and times of the patch, the result and the game file, so a change to any
 * of these can overrule what was recorded.
 */
#include "launcher/mods/prepared_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/replace_file.h"
#include "common/strings.h"
#include "launcher/mods/pack_files.h"
#include "platform/files.h"

namespace launcher {
namespace {

// Skipped when read back, because its first word is neither "ok" nor "differs".
constexpr std::string_view kHeader =
    "# The files the launcher made from this pack's patches (Mods > Packs). Deleted, they are made "
    "again.\n";

// Takes blank-separated words off the front of a line.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}

  std::string_view Next() {
    SkipBlanks();
    // Without a further blank, find gives npos and min turns that into the rest of the line; at
    // the end of the line the word is empty.
    const size_t end = std::min(rest_.find(' '), rest_.size());
    const std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
  }

  template <typename T>
  std::optional<T> Number() {
    return common::ParseInteger<T>(Next());
  }

  // Keeps blanks inside the text, which is why the path comes last on a line: after "ok 10 5 20 ab
  // " the rest "my file.txt" is one path.
  std::string_view Rest() {
    SkipBlanks();
    return rest_;
  }

 private:
  void SkipBlanks() {
    while (rest_.starts_with(' ')) rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

void ReadLine(std::string_view line, PreparedState& state) {
  // Lets a file saved with CRLF line ends parse too; otherwise the '\r' would become part of the
  // path.
  if (line.ends_with('\r')) line.remove_suffix(1);
  Words words(line);
  const std::string_view kind = words.Next();
  if (kind == "ok") {
    const auto patch_size = words.Number<uint64_t>();
    const auto patch_time = words.Number<int64_t>();
    const auto result_size = words.Number<uint64_t>();
    const std::string_view digest = words.Next();
    const std::string_view path = words.Rest();
    // A line counts only when all its fields are there, so a damaged one loses its own record and
    // no other.
    if (!patch_size || !patch_time || !result_size || digest.empty() || path.empty()) return;
    state.RecordMade(std::string(path),
                     {*patch_size, *patch_time, *result_size, std::string(digest)});
  } else if (kind == "differs") {
    const auto patch_size = words.Number<uint64_t>();
    const auto patch_time = words.Number<int64_t>();
    const auto game_size = words.Number<uint64_t>();
    const auto game_time = words.Number<int64_t>();
    const std::string_view path = words.Rest();
    if (!patch_size || !patch_time || !game_size || !game_time || path.empty()) return;
    state.RecordMismatch(std::string(path), {*patch_size, *patch_time, *game_size, *game_time});
  }
}

}  // namespace

void PreparedState::RecordMade(const std::string& relative, PreparedFile file) {
  const std::string key = PatchKey(relative);
  // A key is in at most one of the two maps as long as records go through these two methods. When
  // a file holds several lines for one path, the last one therefore wins, whichever kind it is.
  differs.erase(key);
  made[key] = std::move(file);
  names[key] = relative;
}

void PreparedState::RecordMismatch(const std::string& relative, GameFileMismatch mismatch) {
  const std::string key = PatchKey(relative);
  made.erase(key);
  differs[key] = mismatch;
  names[key] = relative;
}

std::string PatchKey(std::string_view relative) {
  return common::ToLower(relative);
}

std::vector<std::string> ListPatches(const platform::Path& pack, bool& ok) {
  std::vector<std::string> patches;
  for (std::string& file : ListPackFiles(pack / kPatchesFolderName, ok)) {
    // A file named just ".delta" would leave an empty path once the suffix is cut off.
    if (file.size() <= kPatchSuffix.size()) continue;
    const std::string_view suffix =
        std::string_view(file).substr(file.size() - kPatchSuffix.size());
    if (!common::EqualsIgnoringCase(suffix, kPatchSuffix)) continue;
    file.resize(file.size() - kPatchSuffix.size());
    patches.push_back(std::move(file));
  }
  std::ranges::sort(patches);
  return patches;
}

platform::Path PatchPath(const platform::Path& pack, std::string_view relative) {
  platform::Path path = PackPath(pack / kPatchesFolderName, relative);
  // Appends to the file name itself, where "/" would add a folder level: "a/b.txt" becomes
  // "a/b.txt.delta".
  path += platform::PathFromUtf8(kPatchSuffix);
  return path;
}

platform::Path PatchTarget(const platform::Path& pack, std::string_view relative) {
  return PackPath(pack / "files", relative);
}

uint64_t FileSizeStamp(const platform::Path& path) {
  const auto info = platform::Stat(path);
  return info ? info->size : kUnknownSize;
}

int64_t FileTimeStamp(const platform::Path& path) {
  const auto info = platform::Stat(path);
  return info ? static_cast<int64_t>(info->modified) : kUnknownTime;
}

platform::Result<PreparedState> ReadPreparedState(const platform::Path& pack) {
  PreparedState state;
  const auto text = platform::ReadFileText(pack / kPreparedFileName);
  if (!text) {
    // No record yet is the normal state of a new pack; other errors are passed on so that they are
    // not taken for an empty record.
    if (platform::IsMissing(text.error())) return state;
    return text.error();
  }
  for (const std::string_view line : common::Split(*text, '\n')) ReadLine(line, state);
  return state;
}

bool WritePreparedStamp(const platform::Path& pack, const PreparedState& state) {
  std::string text(kHeader);
  // The maps hold lower-cased keys; this gives back the spelling last recorded, or the key itself
  // when there is none.
  const auto name = [&](const std::string& key) {
    const auto found = state.names.find(key);
    return found == state.names.end() ? key : found->second;
  };
  for (const auto& [key, file] : state.made) {
    text += fmt::format("ok {} {} {} {} {}\n", file.patch_size, file.patch_time, file.result_size,
                        file.result_sha256, name(key));
  }
  for (const auto& [key, mismatch] : state.differs) {
    text += fmt::format("differs {} {} {} {} {}\n", mismatch.patch_size, mismatch.patch_time,
                        mismatch.game_file_size, mismatch.game_file_time, name(key));
  }
  return !common::ReplaceFile(pack / kPreparedFileName, text);
}

PatchState JudgePatch(const platform::Path& pack, const platform::Path& game_data,
                      std::string_view relative, uint64_t base_size, uint64_t result_size,
                      const PreparedState& state) {
  const platform::Path patch = PatchPath(pack, relative);
  const uint64_t patch_size = FileSizeStamp(patch);
  const int64_t patch_time = FileTimeStamp(patch);
  const std::string key = PatchKey(relative);

  // Looked at before the game's files, so a finished result stays prepared even when game_data is
  // empty or the game file has changed since.
  if (const auto made = state.made.find(key); made != state.made.end()) {
    const auto target = platform::Stat(PatchTarget(pack, relative));
    const PreparedFile& file = made->second;
    // The recorded result size must match both the file on disk and the patch's header. If 500 was
    // recorded and the file now has 480 bytes, it was cut or replaced and the patch is judged
    // anew.
    if (target && target->size == file.result_size && result_size == file.result_size &&
        patch_size == file.patch_size && patch_time == file.patch_time) {
      return PatchState::kPrepared;
    }
  }
  if (game_data.empty()) return PatchState::kToPrepare;
  const platform::Path game_file = PackPath(game_data, relative);
  const uint64_t game_size = FileSizeStamp(game_file);
  // The unknown size is tested by itself because base_size comes from the patch and could hold
  // that same value; a missing game file must not pass as a match.
  if (game_size == kUnknownSize || game_size != base_size) return PatchState::kOtherGameFile;
  if (const auto differs = state.differs.find(key); differs != state.differs.end()) {
    const GameFileMismatch& mismatch = differs->second;
    // A recorded mismatch speaks only for the same patch and a game file of the size the patch
    // wants. After a mismatch in size has been put right, the old record no longer applies.
    if (mismatch.patch_size == patch_size && mismatch.patch_time == patch_time &&
        mismatch.game_file_size == base_size) {
      // The same time means the file that already failed its digest. Another time means it was
      // touched or replaced, so it is worth hashing again.
      return mismatch.game_file_time == FileTimeStamp(game_file) ? PatchState::kOtherGameFile
                                                                 : PatchState::kToPrepare;
    }
  }
  return PatchState::kToPrepare;
}

}  // namespace launcher
