/*
 * Turns the store's TOML files into values and texts into TOML. Reading is lenient about values:
 * an unsuitable one becomes a fallback, and only a file that cannot be read or parsed is an error.
 * Writing hands finished text to ReplaceFile, and the two writers differ in which folders they
 * make first.
 */
#include "src/profile_store/toml_file.h"

#include <fmt/format.h>

#include <cmath>

#include "common/byte_order.h"
#include "common/replace_file.h"
#include "common/utf8.h"
#include "platform/files.h"

namespace profile_store {
namespace {

std::optional<int64_t> WholeNumber(double value) {
  constexpr double kLimit = 0x1p63;
  const bool fits = value >= -kLimit && value < kLimit;  // False for NaN too.
  if (!fits || std::trunc(value) != value) return std::nullopt;
  return static_cast<int64_t>(value);
}

void AppendEscaped(std::string& text, char c) {
  constexpr std::string_view kEscaped = "\t\n\r\"\\";
  constexpr std::string_view kLetters = "tnr\"\\";
  constexpr unsigned char kDelete = 0x7F;
  const auto byte = static_cast<unsigned char>(c);
  if (const size_t index = kEscaped.find(c); index != std::string_view::npos) {
    text += {'\\', kLetters[index]};
  } else if (byte < ' ' || byte == kDelete) {
    text += fmt::format("\\u{:04X}", byte);
  } else {
    text += c;
  }
}

}  // namespace

platform::Result<toml::table> ReadTomlFile(const platform::Path& path) {
  const auto text = platform::ReadFileText(path);
  if (!text) return text.error();
  try {
    return toml::parse(*text);
  } catch (const toml::parse_error&) {
    // The exception ends here, as callers expect every failure in the result.
    return std::make_error_code(kNotToml);
  }
}

std::optional<int64_t> TomlInteger(const toml::node* value) {
  if (!value) return std::nullopt;
  if (const auto* integer = value->as_integer()) return integer->get();
  if (const auto* number = value->as_floating_point()) return WholeNumber(number->get());
  if (const auto* flag = value->as_boolean()) return flag->get() ? 1 : 0;
  return std::nullopt;
}

// An absent key arrives in TomlInteger as null, so it ends in the fallback just as a value of the
// wrong type does.
int64_t IntegerOr(const toml::table& table, std::string_view key, int64_t fallback) {
  return TomlInteger(table.get(key)).value_or(fallback);
}

std::string TextOr(const toml::table& table, std::string_view key, std::string_view fallback) {
  const auto* text = table.get_as<std::string>(key);
  return text ? text->get() : std::string(fallback);
}

std::string TomlQuote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : common::ToValidUtf8(text)) AppendEscaped(quoted, c);
  return quoted + '"';
}

bool WriteFileAtomic(const platform::Path& path, std::span<const uint8_t> bytes) {
  (void)platform::CreateFolders(path.parent_path());  // If this fails, so does the write.
  // ReplaceFile returns an error, hence the negation.
  return !common::ReplaceFile(path, bytes);
}

bool WriteFileAtomic(const platform::Path& path, std::string_view text) {
  return WriteFileAtomic(path, common::AsBytes(text));
}

std::error_code CreateFoldersBelow(const platform::Path& folder, const platform::Path& relative) {
  platform::Path made = folder;
  // Goes down one level at a time and never creates `folder` itself. An empty `relative` makes
  // nothing and succeeds.
  for (const platform::Path& name : relative) {
    made /= name;
    if (const std::error_code error = platform::CreateFolder(made)) return error;
  }
  return {};
}

bool WriteProfileFile(const platform::Path& profile_folder, const platform::Path& file,
                      std::string_view text) {
  // A bare file name such as profile.toml has an empty parent, so no folder is made for it.
  return !CreateFoldersBelow(profile_folder, file.parent_path()) &&
         !common::ReplaceFile(profile_folder / file, text);
}

}  // namespace profile_store
