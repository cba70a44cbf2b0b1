#include "launcher/app/command_line.h"

#include <algorithm>

#include "common/identity.h"

namespace launcher {

bool HasArgument(std::span<const std::string> arguments, std::string_view name) {
  return std::ranges::find(arguments, name) != arguments.end();
}

std::string GetArgumentValue(std::span<const std::string> arguments, std::string_view name) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with(name)) return argument.substr(name.size());
  }
  return {};
}

std::vector<std::string> FilterLauncherArguments(std::span<const std::string> arguments,
                                                 std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& argument : arguments) {
    const auto begins_it = [&](std::string_view prefix) { return argument.starts_with(prefix); };
    if (std::ranges::none_of(prefixes, begins_it)) kept.push_back(argument);
  }
  return kept;
}

std::vector<std::string> ArgumentsAfterUpdate(std::span<const std::string> arguments) {
  auto kept = FilterLauncherArguments(arguments, {kUpdatedFromArgument, kFirstRunArgument});
  kept.push_back(std::string(kUpdatedFromArgument).append(common::kVersion));
  return kept;
}

std::string DescribeArguments(std::span<const std::string> arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    text += quoted ? " \"" + argument + '"' : ' ' + argument;
  }
  return text;
}

}  // namespace launcher
