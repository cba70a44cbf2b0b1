#pragma once

// The one way to write a file that must not be lost: afterwards it holds either all of the new
// bytes or, when an error is returned, what it held before. Its folder must exist, and writers of
// one file take turns. Readers need not: on Windows, where nobody may replace a file that someone
// has open, the replacement waits up to about 200 ms for them to close it.

#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace common {

// What the temporary file's name adds to the target's, unless a caller asks for another.
inline constexpr std::string_view kReplacementSuffix = ".tmp";

[[nodiscard]] std::error_code ReplaceFile(const platform::Path& path,
                                          std::span<const uint8_t> bytes);
[[nodiscard]] std::error_code ReplaceFile(const platform::Path& path, std::string_view text);

// The same for contents that arrive in pieces. Without Commit, the target stays as it was and the
// temporary file goes.
class FileReplacement {
 public:
  // The temporary file is the target's whole name followed by `suffix`.
  static platform::Result<FileReplacement> Begin(const platform::Path& target,
                                                 std::string_view suffix = kReplacementSuffix);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  ~FileReplacement();

  [[nodiscard]] std::error_code Write(std::span<const uint8_t> bytes);
  // Fails if any Write did.
  [[nodiscard]] std::error_code Commit();

 private:
  FileReplacement(platform::Path target, platform::Path temporary, platform::File file);

  platform::Path target_;
  platform::Path temporary_;  // Empty once it is no longer ours to remove.
  platform::File file_;
  std::error_code write_error_;
};

}  // namespace common
