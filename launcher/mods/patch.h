// Binary patches: a "QZPFDLT1" file makes one new file from one of the player's game files. It is
// an 88-byte header (magic, base size and SHA-256, result size and SHA-256, little-endian) and
// then operations back to back: 0 COPY offset length (from the game file), 1 DATA length bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "platform/result.h"

namespace launcher {

inline constexpr uint64_t kPatchHeaderSize = 88;
inline constexpr uint64_t kLargestPatchResult = uint64_t{16} << 30;  // Exactly 16 GiB is allowed.

struct PatchSizes {
  uint64_t base = 0;
  uint64_t result = 0;
};

// The sizes of a file that has a whole header and the magic, else nothing; an error when the file
// cannot be read. The 16 GiB limit is not checked.
platform::Result<std::optional<PatchSizes>> ReadPatchSizes(const platform::Path& patch);

struct PatchResult {
  bool ok = false;
  bool game_file_differs = false;  // Missing, another size or another digest.
  bool bad_patch = false;          // Never together with game_file_differs.
  std::string error;               // English; empty on success.
  std::string result_sha256;       // 64 lower-case hexadecimal digits, on success.
};

// Bytes processed so far in this call: first the game file's while it is hashed, then the
// result's. Returning false cancels.
using PatchProgress = std::function<bool(uint64_t bytes)>;

// Checks the game file against the patch, streams the result into the target's name followed by
// ".part" and the process id, checks its digest and moves it over the target. On any failure the
// target is as it was and the temporary file is gone. Memory: three buffers of 1 MiB, whatever
// the sizes.
PatchResult ApplyPatch(const platform::Path& game_file, const platform::Path& patch,
                       const platform::Path& target, const PatchProgress& progress);

}  // namespace launcher
