// The launcher's own command-line arguments. All of them begin with "--launcher_"; every other
// argument belongs to the game. Only whole arguments count, never text inside another.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr std::string_view kLauncherArgumentPrefix = "--launcher_";
inline constexpr std::string_view kFirstRunArgument = "--launcher_first_run";
inline constexpr std::string_view kUpdateUrlArgument = "--launcher_update_url=";
inline constexpr std::string_view kUpdatedFromArgument = "--launcher_updated_from=";

bool HasArgument(std::span<const std::string> arguments, std::string_view name);

// What follows `name`, which ends in "=", in the first such argument; otherwise empty.
std::string GetArgumentValue(std::span<const std::string> arguments, std::string_view name);

// The arguments that begin with none of the prefixes.
std::vector<std::string> FilterLauncherArguments(std::span<const std::string> arguments,
                                                 std::initializer_list<std::string_view> prefixes);

// What the new launcher is started with after an update.
std::vector<std::string> ArgumentsAfterUpdate(std::span<const std::string> arguments);

// For the log: each after a blank, and in quotes if it holds one.
std::string DescribeArguments(std::span<const std::string> arguments);

}  // namespace launcher
