/*
 * Builds the rows of the DLC page from two sources, the folder's packages and the installed
 * copies, and puts them in groups that are then labelled and sorted. Rows carry an index back into
 * the span they came from, so the groups are valid only as long as those spans stay unchanged.
 */
#include "launcher/dlc/groups.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/identity.h"

namespace launcher {
namespace {

// The name that most of its packages give their game; of equals, the first in the alphabet.
std::string TitleLabel(const DlcPageGroup& group, std::span<const DlcLibraryPackage> packages) {
  std::map<std::string_view, int> counts;
  for (const DlcPageRow& row : group.rows) ++counts[packages[row.index].title_name];
  // Packages without a title name get no vote, even when they are the majority.
  counts.erase("");
  // With no name to go by, the title id stands in: 0x1A2B shows as 00001A2B.
  if (counts.empty()) return fmt::format("{:08X}", group.key);
  // The map is in alphabetical order and max_element returns the first of equals, which settles a
  // tie.
  return std::string(
      std::ranges::max_element(counts, {}, [](auto& entry) { return entry.second; })->first);
}

// Sort order of the groups: this game's packages, the installed copies, other titles with a
// package that works here, then the rest.
int Rank(const DlcPageGroup& group) {
  if (group.key == common::kTitleId) return 0;
  if (group.installed_copies()) return 1;
  return group.any_for_this_game ? 2 : 3;
}

}  // namespace

std::vector<DlcPageGroup> GroupDlc(std::span<const DlcLibraryPackage> packages,
                                   std::span<const InstalledDlc> installed,
                                   std::string_view installed_label) {
  std::vector<DlcPageGroup> groups;
  std::map<uint64_t, size_t> position_of_key;
  const auto add = [&](uint64_t key, DlcPageRow row) {
    // Positions are stored, not pointers, because a growing vector moves its groups. A new key
    // gets the present size, which is the index that emplace_back is about to fill.
    const auto [position, is_new] = position_of_key.try_emplace(key, groups.size());
    DlcPageGroup& group =
        is_new ? groups.emplace_back(DlcPageGroup{key}) : groups[position->second];
    group.on_count += row.is_on;
    group.any_for_this_game |= row.for_this_game;
    group.rows.push_back(std::move(row));
  };

  std::set<std::string_view> copy_names;
  for (size_t i = 0; i < packages.size(); ++i) {
    const DlcLibraryPackage& package = packages[i];
    // A package with a copy gets no row here; its name is kept to mark the installed row as also
    // in the folder.
    if (package.copy_name.empty()) {
      add(package.title_id,
          {i, package.display_name, package.file_size, package.on, package.for_this_game});
    } else {
      copy_names.insert(package.copy_name);
    }
  }
  for (size_t i = 0; i < installed.size(); ++i) {
    const InstalledDlc& package = installed[i];
    add(DlcPageGroup::kInstalledKey,
        {i, package.display_name, package.size_bytes, package.is_on, package.for_this_game,
         copy_names.contains(package.folder_name)});
  }

  for (DlcPageGroup& group : groups) {
    // Rows are sorted after the indexes were taken, so a row's place on the page is not its index.
    std::ranges::stable_sort(group.rows, {}, &DlcPageRow::name);
    group.label =
        group.installed_copies() ? std::string(installed_label) : TitleLabel(group, packages);
  }
  // Rank comes first, then the label, so the labels must be set before this sort.
  std::ranges::stable_sort(groups, {}, [](const DlcPageGroup& group) {
    return std::pair(Rank(group), std::string_view(group.label));
  });
  return groups;
}

// 300000 bytes give "1 MB", and 1610612736 bytes give "1.5 GB", or "1,5 GB" with a comma as the
// sign. Only the first character of decimal_sign is used.
std::string FormatSize(uint64_t bytes, const char* decimal_sign) {
  constexpr double kMegabyte = 1 << 20, kGigabyte = 1 << 30;
  const auto size = static_cast<double>(bytes);
  if (size < kGigabyte) return fmt::format("{:.0f} MB", std::max(size / kMegabyte, 1.0));
  std::string text = fmt::format("{:.1f} GB", size / kGigabyte);
  std::ranges::replace(text, '.', *decimal_sign);
  return text;
}

}  // namespace launcher
