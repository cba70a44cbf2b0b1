#include "platform/command_line.h"

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string QuoteArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '"') quoted.append(backslashes + 1, '\\');
    backslashes = c == '\\' ? backslashes + 1 : 0;
    quoted += c;
  }
  // Or the closing quote would count as one of the argument's.
  return quoted.append(backslashes, '\\') + '"';
}

std::string JoinArguments(std::span<const std::string> arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += ' ' + QuoteArgument(argument);
  return text;
}

namespace {

// Also tells whether the text ends inside double quotes.
std::vector<std::string> Split(std::string_view text, bool& ends_quoted) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const auto at = [&](char c) { return i < text.size() && text[i] == c; };
  ends_quoted = false;
  for (;;) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return arguments;

    std::string& argument = arguments.emplace_back();
    ends_quoted = false;
    bool& quoted = ends_quoted;
    while (i < text.size() && (quoted || !IsBlank(text[i]))) {
      size_t backslashes = 0;
      for (; at('\\'); ++i) ++backslashes;
      if (!at('"')) {
        argument.append(backslashes, '\\');
        if (i < text.size() && (quoted || !IsBlank(text[i]))) argument += text[i++];
        continue;
      }
      argument.append(backslashes / 2, '\\');
      ++i;
      if (backslashes % 2 == 1) {
        argument += '"';
      } else if (quoted && at('"')) {
        argument += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    }
  }
}

}  // namespace

std::vector<std::string> SplitArguments(std::string_view text) {
  bool ends_quoted = false;
  return Split(text, ends_quoted);
}

std::string ClosingQuote(std::string_view text) {
  bool ends_quoted = false;
  (void)Split(text, ends_quoted);
  if (!ends_quoted) return {};
  // Doubled, the backslashes before it stand for themselves and leave the quote its own.
  const size_t backslashes = text.size() - (text.find_last_not_of('\\') + 1);
  return std::string(backslashes, '\\') + '"';
}

}  // namespace platform
