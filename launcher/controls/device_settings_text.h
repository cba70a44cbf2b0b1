// The two forms in which an option holds one setting for each controller. Both are read leniently:
// pieces are trimmed, keys compare in any letter case, and what makes no sense is skipped.
//
//   sections   "key:name=value,name=value;key:name=value"
//   entries    "key=value,key=value"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct NamedValue {
  std::string_view name;
  std::string_view value;
};

// The "name=value" pieces of a comma-separated text.
std::vector<NamedValue> SplitItems(std::string_view items);

// A key ends at the last colon of its section, because serial numbers may hold colons.
// What follows the key in each of its sections.
std::vector<std::string_view> DeviceSections(std::string_view list, std::string_view key);
// `list` with the key's section replaced and moved to the end, or removed when `items` is empty.
std::string SetDeviceSection(std::string_view list, std::string_view key,
                             const std::vector<std::string>& items);

// The values of the key's entries.
std::vector<std::string_view> ListEntries(std::string_view list, std::string_view key);
// `list` with the key's entry replaced and moved to the end, or removed when `value` is empty.
std::string SetListEntry(std::string_view list, std::string_view key, std::string_view value);

}  // namespace launcher
