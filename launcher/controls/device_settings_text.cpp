/*
 * Reads and rewrites settings that one text keeps for several controllers. Values and WithValue do
 * the work for both list forms, which differ just in their separator characters, and both leave it
 * to ValueFor to decide whether a piece belongs to a key. The readers return views rather than
 * copies, so the caller's text must outlive them. The setters build a new string.
 */
#include "launcher/controls/device_settings_text.h"

#include <fmt/format.h>

#include <optional>

#include "common/strings.h"

namespace launcher {
namespace {

struct ListForm {
  char separator;
  char after_key;
};
constexpr ListForm kSections{';', ':'};
constexpr ListForm kEntries{',', '='};

std::optional<std::string_view> ValueFor(ListForm form, std::string_view piece,
                                         std::string_view key) {
  // With the key "a:b", the section "a:b:x=1" is cut at its second colon and gives "x=1".
  const size_t end = piece.rfind(form.after_key);
  if (end == std::string_view::npos) return std::nullopt;
  if (!common::EqualsIgnoringCase(common::Trim(piece.substr(0, end)), key)) return std::nullopt;
  return common::Trim(piece.substr(end + 1));
}

std::vector<std::string_view> Values(ListForm form, std::string_view list, std::string_view key) {
  std::vector<std::string_view> values;
  for (const std::string_view piece : common::Split(list, form.separator)) {
    if (const auto value = ValueFor(form, piece, key)) values.push_back(*value);
  }
  return values;
}

std::string WithValue(ListForm form, std::string_view list, std::string_view key,
                      std::string_view value) {
  std::vector<std::string> kept;
  for (const std::string_view piece : common::Split(list, form.separator)) {
    const std::string_view trimmed = common::Trim(piece);
    // A piece without the character that ends a key is kept here, although the readers skip it.
    // Duplicates of the key collapse into the one appended below.
    if (!trimmed.empty() && !ValueFor(form, trimmed, key)) kept.emplace_back(trimmed);
  }
  if (!value.empty()) kept.push_back(fmt::format("{}{}{}", key, form.after_key, value));
  return fmt::to_string(fmt::join(kept, {&form.separator, 1}));
}

}  // namespace

std::vector<NamedValue> SplitItems(std::string_view items) {
  std::vector<NamedValue> result;
  for (const std::string_view item : common::Split(items, ',')) {
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    // The cut is at the first equals sign and the value is not trimmed: "a = b=c" gives "a" and "
    // b=c".
    result.push_back({common::Trim(item.substr(0, equals)), item.substr(equals + 1)});
  }
  return result;
}

std::vector<std::string_view> DeviceSections(std::string_view list, std::string_view key) {
  return Values(kSections, list, key);
}

std::string SetDeviceSection(std::string_view list, std::string_view key,
                             const std::vector<std::string>& items) {
  return WithValue(kSections, list, key, fmt::to_string(fmt::join(items, ",")));
}

std::vector<std::string_view> ListEntries(std::string_view list, std::string_view key) {
  return Values(kEntries, list, key);
}

std::string SetListEntry(std::string_view list, std::string_view key, std::string_view value) {
  return WithValue(kEntries, list, key, value);
}

}  // namespace launcher
