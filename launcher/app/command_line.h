// The launcher's own command-line arguments. All of them begin with "--launcher_"; every other
// argument belongs to the game. Only whole arguments count, never text inside another.
//
// The game is handed its arguments as the launcher's command line holds them, quotes and all, so it
// reads them as if it had been started itself. That line is platform::TypedCommandLine().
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
inline constexpr std::string_view kUpdatedFromPrefix = "--launcher_updated_from";
inline constexpr std::string_view kUpdatedFromArgument = "--launcher_updated_from=";

bool HasArgument(std::span<const std::string> arguments, std::string_view name);

// What follows `name`, which ends in "=", in the first such argument; otherwise empty.
std::string GetArgumentValue(std::span<const std::string> arguments, std::string_view name);

// The arguments of a whole command line, its program's name skipped, that begin with none of the
// prefixes: each after one blank, as it stands there. A quote belongs to the argument, so a quoted
// "--launcher_..." begins with no prefix.
std::string FilterLauncherArguments(std::string_view command_line,
                                    std::initializer_list<std::string_view> prefixes);

// What the new launcher is started with after an update, in the same form.
std::string ArgumentsAfterUpdate(std::string_view command_line);

}  // namespace launcher
