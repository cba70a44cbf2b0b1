// Every operation that rewrites a player's files, as a test of what a failure or a crash in the
// middle of it leaves behind. Each works in a folder of its own.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace test {

struct FileOperation {
  std::string_view name;
  // What the program did before, when it started: runs before a fault is armed, in every process.
  std::function<void(const platform::Path& folder)> open = [](const platform::Path&) {};
  // Lays out the player's files as they were before, in an empty folder. Gives what `run` needs
  // besides the folder, as one line of text.
  std::function<std::string(const platform::Path& folder)> prepare;
  // Does it, and says whether it reports success.
  std::function<bool(const platform::Path& folder, const std::string& argument)> run;
  // What the program does with the folder when it starts next; nothing for most.
  std::function<void(const platform::Path& folder)> restart = [](const platform::Path&) {};
  // kOld, kNew, or what is wrong.
  std::function<std::string(const platform::Path& folder)> judge;
};

inline constexpr std::string_view kOld = "old";
inline constexpr std::string_view kNew = "new";

std::span<const FileOperation> FileOperations();
const FileOperation& FindFileOperation(std::string_view name);

}  // namespace test
