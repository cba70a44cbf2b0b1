/*
 * Stores configuration lines as text and converts a value only when it is asked for. Read strips
 * the comment, the section and the outer quotes, and the typed getters then work on what Raw
 * returns. Escapes stay in the stored text until OptionString undoes them, and EscapeOptionString
 * is the writing side of that pair.
 */
#include "launcher/options/option_values.h"

#include <fmt/core.h>

#include <charconv>
#include <cmath>

#include "common/strings.h"
#include "common/utf8.h"

namespace launcher {
namespace {

// Control characters are written as this, followed by two hexadecimal digits.
constexpr std::string_view kControlEscape = "\\u00";
constexpr size_t kControlDigits = 2;

// The unsigned parameter matters: as a signed char, a UTF-8 byte from 0x80 up would be negative
// and count as below the space.
bool IsControl(unsigned char c) {
  return (c < ' ' && c != '\t') || c == 0x7F;
}

std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      // Skips the escaped character, so that \" does not end the string and expose a later # as a
      // comment.
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && line[i] == '#') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::optional<std::string_view> Between(std::string_view text, char open, char close) {
  // The size check keeps a lone quote from serving as both the opening and the closing one.
  if (text.size() < 2 || text.front() != open || text.back() != close) return std::nullopt;
  return text.substr(1, text.size() - 2);
}

// Takes a number off the front of `text`, whatever the locale.
template <typename Number>
std::optional<Number> TakeNumber(std::string_view& text) {
  text = common::Trim(text);
  // std::from_chars does not accept a leading plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number too large for the type is an error here, and the finite test turns away "inf" and
  // "nan", which from_chars accepts for a double.
  if (error != std::errc() || !std::isfinite(static_cast<double>(number))) return std::nullopt;
  text.remove_prefix(end - text.data());
  return number;
}

template <typename Number>
Number LeadingNumber(std::string_view text, Number fallback) {
  return TakeNumber<Number>(text).value_or(fallback);
}

std::optional<char> TakeControlEscape(std::string_view& text) {
  constexpr size_t kLength = kControlEscape.size() + kControlDigits;
  if (!text.starts_with(kControlEscape) || text.size() < kLength) return std::nullopt;
  const auto code =
      common::ParseInteger<uint8_t>(text.substr(kControlEscape.size(), kControlDigits), 16);
  if (!code || !IsControl(*code)) return std::nullopt;
  text.remove_prefix(kLength);
  return static_cast<char>(*code);
}

}  // namespace

void OptionValues::Read(std::string_view file_text) {
  std::string prefix;
  for (std::string_view line : common::SplitLines(common::WithoutByteOrderMark(file_text))) {
    line = common::Trim(WithoutComment(line));
    if (const auto section = Between(line, '[', ']')) {
      prefix = common::Trim(*section);
      // An empty section name leaves the prefix empty, so the keys after it are stored bare.
      if (!prefix.empty()) prefix += '_';
    } else if (const size_t equals = line.find('='); equals != std::string_view::npos) {
      const std::string_view key = common::Trim(line.substr(0, equals));
      const std::string_view value = common::Trim(line.substr(equals + 1));
      values_[prefix + std::string(key)] = Between(value, '"', '"').value_or(value);
    }
  }
}

std::string_view OptionValues::Raw(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? std::string_view() : found->second;
}

std::string OptionValues::OptionString(std::string_view key) const {
  std::string text;
  for (std::string_view rest = Raw(key); !rest.empty();) {
    if (const auto control = TakeControlEscape(rest)) {
      text += *control;
      continue;
    }
    if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
    text += rest.front();
    rest.remove_prefix(1);
  }
  return text;
}

bool OptionValues::OptionBool(std::string_view key, bool fallback) const {
  const std::string_view value = Raw(key);
  // Any value other than the two words gives `fallback`, as does an absent key.
  return value == "true" || (fallback && value != "false");
}

int OptionValues::OptionInt(std::string_view key, int fallback) const {
  return LeadingNumber(Raw(key), fallback);
}

int64_t OptionValues::OptionInt64(std::string_view key, int64_t fallback) const {
  return LeadingNumber(Raw(key), fallback);
}

double OptionValues::OptionDouble(std::string_view key, double fallback) const {
  return LeadingNumber(Raw(key), fallback);
}

std::optional<double> ParseWholeDouble(std::string_view text) {
  const auto number = TakeNumber<double>(text);
  // TakeNumber has moved `text` past the number, so what is left decides: "2x" leaves "x" and
  // gives nothing.
  return text.empty() ? number : std::nullopt;
}

std::string EscapeOptionString(std::string_view text) {
  std::string escaped;
  for (const char c : common::ToValidUtf8(text)) {
    if (IsControl(c)) {
      escaped += fmt::format("{}{:02X}", kControlEscape, static_cast<int>(c));
      continue;
    }
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace launcher
