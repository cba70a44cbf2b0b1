// What the launcher made of a patch pack: "prepared.txt" in the pack's folder, and the judgement
// of one patch from file sizes and times alone. Nothing here reads a patch beyond its header or
// hashes anything.
//
// A patch patches/<path>.delta makes files/<path> from <game data>/<path>; <path> is the patch's
// relative path (UTF-8, "/"), and its key is that path with ASCII letters in lower case.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"

namespace launcher {

inline constexpr char kPreparedFileName[] = "prepared.txt";
inline constexpr char kPatchesFolderName[] = "patches";
inline constexpr std::string_view kPatchSuffix = ".delta";

inline constexpr uint64_t kUnknownSize = UINT64_MAX;
inline constexpr int64_t kUnknownTime = INT64_MIN;

struct PreparedFile {
  uint64_t patch_size = 0;
  int64_t patch_time = 0;
  uint64_t result_size = 0;
  std::string result_sha256;
};

struct GameFileMismatch {
  uint64_t patch_size = 0;
  int64_t patch_time = 0;
  uint64_t game_file_size = 0;
  int64_t game_file_time = 0;
};

// By key.
struct PreparedState {
  std::map<std::string, PreparedFile> made;
  std::map<std::string, GameFileMismatch> differs;
  std::map<std::string, std::string> names;  // The relative path as last recorded.

  void RecordMade(const std::string& relative, PreparedFile file);
  void RecordMismatch(const std::string& relative, GameFileMismatch mismatch);
};

enum class PatchState { kPrepared, kToPrepare, kOtherGameFile };

std::string PatchKey(std::string_view relative);

// Sorted by bytes; `ok` is cleared when the patches folder could not be listed completely.
std::vector<std::string> ListPatches(const platform::Path& pack, bool& ok);
platform::Path PatchPath(const platform::Path& pack, std::string_view relative);
platform::Path PatchTarget(const platform::Path& pack, std::string_view relative);

// The unknown values when they cannot be read. Links are followed.
uint64_t FileSizeStamp(const platform::Path& path);
int64_t FileTimeStamp(const platform::Path& path);

// A missing file gives an empty state, an unreadable one an error; lines that do not parse are
// skipped.
platform::Result<PreparedState> ReadPreparedState(const platform::Path& pack);
// Replaces "prepared.txt" whole; false leaves the old one.
[[nodiscard]] bool WritePreparedStamp(const platform::Path& pack, const PreparedState& state);

// `game_data` may be empty when the game's files were not found. The sizes are the patch's.
PatchState JudgePatch(const platform::Path& pack, const platform::Path& game_data,
                      std::string_view relative, uint64_t base_size, uint64_t result_size,
                      const PreparedState& state);

}  // namespace launcher
