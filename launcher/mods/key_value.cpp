/*
 * Turns manifest text into a map, one trimmed line at a time, and decodes each value as quoted or
 * bare. Reading from disk adds the byte-order mark and the file that will not open.
 */
#include "launcher/mods/key_value.h"

#include "common/strings.h"
#include "common/utf8.h"
#include "platform/files.h"

namespace launcher {
namespace {

// The scan starts at 1 because the caller has seen the opening quote at 0. An escape consumes two
// characters, so an escaped quote does not end the value.
std::string DecodeQuoted(std::string_view raw) {
  std::string value;
  for (size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[++i];
      value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      value += c;  // A backslash that ends the line stays.
    }
  }
  return value;
}

std::string DecodeValue(std::string_view raw) {
  if (raw.starts_with('"')) return DecodeQuoted(raw);
  // With no blank or # in it, find_first_of gives npos and the whole text is kept; 1.2#beta gives
  // 1.2.
  return std::string(raw.substr(0, raw.find_first_of(" \t#")));
}

}  // namespace

KeyValues ParseKeyValueText(std::string_view text) {
  KeyValues values;
  for (const std::string_view untrimmed : common::Split(text, '\n')) {
    const std::string_view line = common::Trim(untrimmed);
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with('[')) break;
    // Only the first equals sign splits, so a = b=c gives b=c.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = common::Trim(line.substr(0, equals));
    values[std::string(key)] = DecodeValue(common::Trim(line.substr(equals + 1)));
  }
  return values;
}

std::optional<KeyValues> ReadKeyValueFile(const platform::Path& path, bool* locked) {
  auto text = platform::ReadFileText(path);
  if (!text) {
    if (locked) {
      const auto info = platform::Stat(path);
      *locked = info && info->kind != platform::FileKind::kFolder;
    }
    return std::nullopt;
  }
  return ParseKeyValueText(common::WithoutByteOrderMark(*text));
}

std::string GetKeyValue(const KeyValues& values, std::string_view key) {
  const auto found = values.find(std::string(key));
  return found == values.end() ? std::string() : found->second;
}

}  // namespace launcher
