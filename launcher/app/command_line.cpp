#include "launcher/app/command_line.h"

#include <algorithm>

#include "common/identity.h"
#include "platform/command_line.h"

namespace launcher {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A quoted name ends at the next quote; any other at the first blank or tab.
std::string_view SkipProgramName(std::string_view line) {
  if (line.starts_with('"')) {
    const size_t closing = line.find('"', 1);
    return closing == std::string_view::npos ? std::string_view() : line.substr(closing + 1);
  }
  return line.substr(std::min(line.find_first_of(" \t"), line.size()));
}

// Blanks and tabs inside double quotes belong to the token, and so do the quotes.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool ends = i == text.size() || (!quoted && IsBlank(text[i]));
    if (ends) {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    } else if (text[i] == '"') {
      quoted = !quoted;
    }
  }
  return tokens;
}

}  // namespace

bool HasArgument(std::span<const std::string> arguments, std::string_view name) {
  return std::ranges::find(arguments, name) != arguments.end();
}

std::string GetArgumentValue(std::span<const std::string> arguments, std::string_view name) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with(name)) return argument.substr(name.size());
  }
  return {};
}

std::string FilterLauncherArguments(std::string_view command_line,
                                    std::initializer_list<std::string_view> prefixes) {
  std::string kept;
  for (const std::string_view token : Tokens(SkipProgramName(command_line))) {
    const auto begins_it = [&](std::string_view prefix) { return token.starts_with(prefix); };
    if (std::ranges::none_of(prefixes, begins_it)) kept.append(" ").append(token);
  }
  return kept;
}

std::string ArgumentsAfterUpdate(std::string_view command_line) {
  std::string arguments =
      FilterLauncherArguments(command_line, {kUpdatedFromPrefix, kFirstRunArgument});
  // Or a quote that the player left open would take the restart's argument into its own.
  return arguments.append(platform::ClosingQuote(arguments))
      .append(" ")
      .append(kUpdatedFromArgument)
      .append(common::kVersion);
}

}  // namespace launcher
