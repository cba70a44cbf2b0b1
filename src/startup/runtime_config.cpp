#include "src/startup/runtime_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/replace_file.h"
#include "common/strings.h"
#include "common/utf8.h"
#include "src/startup/default_config.h"

namespace halvorn {
namespace {

using Lines = std::vector<std::string_view>;

constexpr std::string_view kBlanks = " \t\r";

struct FormerDefault {
  std::string_view key;
  std::string_view value;
};
constexpr FormerDefault kFormerDefaults[] = {{"audio_callback_min_interval_us", "3000"}};

// Joined with line feeds, the lines give the text back byte for byte.
Lines SplitLines(std::string_view text) {
  return common::Split(text, '\n');
}

// Some editors begin a file with a byte order mark, which must not hide its first line.
std::string_view Content(std::string_view line) {
  return common::Trim(common::WithoutByteOrderMark(line), kBlanks);
}

bool IsComment(std::string_view line) {
  return Content(line).starts_with('#');
}

// Empty for a line that sets nothing.
std::string_view KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos || IsComment(line) ? "" : Content(line.substr(0, equals));
}

std::string_view ValueOf(std::string_view line) {
  return Content(line.substr(line.find('=') + 1));
}

bool IsTableHeader(std::string_view line) {
  return Content(line).starts_with('[');
}

// Where the root table ends: the first table header, or the end. Settings are read from the root
// table only, so they must stand above it.
size_t RootTableEnd(const Lines& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsTableHeader(lines[i])) return i;
  }
  return lines.size();
}

std::optional<size_t> FindKeyLine(const Lines& lines, std::string_view key) {
  for (size_t i = 0; i < RootTableEnd(lines); ++i) {
    if (KeyOf(lines[i]) == key) return i;
  }
  return std::nullopt;
}

// The name that TOML reads in a key: "name" and 'name' name the bare key `name`, and so does "name"
// with letters written as \u or \U escapes. Any other key stays as it is.
std::string NameOf(std::string_view key) {
  const bool quoted =
      key.size() >= 2 && key.front() == key.back() && (key.front() == '"' || key.front() == '\'');
  if (!quoted) return std::string(key);
  const std::string_view inside = key.substr(1, key.size() - 2);
  if (key.front() == '\'') return std::string(inside);
  std::string name;
  for (size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != '\\') {
      name += inside[i];
      continue;
    }
    const std::string_view escape = inside.substr(i + 1);
    const size_t digits = escape.starts_with('u') ? 4 : escape.starts_with('U') ? 8 : 0;
    const auto code = digits == 0 || escape.size() <= digits
                          ? std::nullopt
                          : common::ParseInteger<uint32_t>(escape.substr(1, digits), 16);
    if (!code || *code >= 0x80) return std::string(key);  // No bare key holds it.
    name += static_cast<char>(*code);
    i += 1 + digits;
  }
  return name;
}

// Whichever way the player wrote it: a second line of the same key would make the file invalid.
bool IsPresent(const Lines& lines, std::string_view key) {
  return std::any_of(lines.begin(), lines.begin() + RootTableEnd(lines),
                     [&](std::string_view line) { return NameOf(KeyOf(line)) == key; });
}

// The first of the comment lines directly above a line; that line itself when there are none.
size_t CommentBlockStart(const Lines& lines, size_t index) {
  while (index > 0 && IsComment(lines[index - 1])) --index;
  return index;
}

std::string MissingSettings(std::string_view text) {
  const Lines present = SplitLines(text);
  const Lines defaults = SplitLines(DefaultRuntimeConfig());
  std::string missing;
  for (size_t i = 0; i < defaults.size(); ++i) {
    const std::string_view key = KeyOf(defaults[i]);
    if (key.empty() || IsPresent(present, key)) continue;
    for (size_t line = CommentBlockStart(defaults, i); line <= i; ++line) {
      missing.append(defaults[line]).push_back('\n');
    }
  }
  return missing;
}

// Appended, or above the player's first table, with that table's comment lines.
std::string WithSettings(std::string_view text, std::string_view missing) {
  if (missing.empty()) return std::string(text);
  const Lines lines = SplitLines(text);
  const size_t table = RootTableEnd(lines);
  if (table == lines.size()) {
    const bool ended = text.empty() || text.ends_with('\n');
    return fmt::format("{}{}{}", text, ended ? "" : "\n", missing);
  }
  const size_t place = CommentBlockStart(lines, table);
  return fmt::format("{}{}{}{}", fmt::join(lines.begin(), lines.begin() + place, "\n"),
                     place == 0 ? "" : "\n", missing,
                     fmt::join(lines.begin() + place, lines.end(), "\n"));
}

}  // namespace

std::string_view DefaultRuntimeConfig() {
  return DefaultConfigFiles().front().text();
}

bool MigrateRuntimeConfig(std::string& text) {
  const Lines defaults = SplitLines(DefaultRuntimeConfig());
  Lines lines = SplitLines(text);
  bool changed = false;
  for (const auto& [key, old_value] : kFormerDefaults) {
    const auto old_line = FindKeyLine(lines, key);
    const auto new_line = FindKeyLine(defaults, key);
    if (!old_line || !new_line || ValueOf(lines[*old_line]) != old_value) continue;
    const auto place = lines.erase(lines.begin() + CommentBlockStart(lines, *old_line),
                                   lines.begin() + *old_line + 1);
    lines.insert(place, defaults.begin() + CommentBlockStart(defaults, *new_line),
                 defaults.begin() + *new_line + 1);
    changed = true;
  }
  if (changed) text = fmt::format("{}", fmt::join(lines, "\n"));
  return changed;
}

std::error_code EnsureRuntimeConfig(const std::filesystem::path& path) {
  const auto existing = platform::ReadFileText(path);
  if (!existing && !platform::IsMissing(existing.error())) return existing.error();

  std::string text = existing.value_or({});
  const bool migrated = MigrateRuntimeConfig(text);
  const std::string missing = MissingSettings(text);
  if (!migrated && missing.empty()) return {};
  // The log is not set up yet, and the game runs without the file too.
  (void)common::ReplaceFile(path, WithSettings(text, missing));
  return {};
}

}  // namespace halvorn
