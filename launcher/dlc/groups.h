// The DLC page's list: the folder's packages by the game they were made for, and the installed
// ones.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "launcher/dlc/installed.h"
#include "launcher/dlc/library.h"

namespace launcher {

struct DlcPageRow {
  size_t index;  // Among the library's packages, or the installed ones, as its group says.
  std::string name;
  std::optional<uint64_t> size_bytes;
  bool is_on;
  bool for_this_game;
  bool also_in_folder = false;
};

struct DlcPageGroup {
  static constexpr uint64_t kInstalledKey = uint64_t{1} << 32;

  bool installed_copies() const { return key == kInstalledKey; }
  bool all_on() const { return on_count == rows.size(); }

  uint64_t key = 0;  // A title id, or kInstalledKey.
  std::string label;
  std::vector<DlcPageRow> rows;
  size_t on_count = 0;
  bool any_for_this_game = false;
};

// A package with an installed copy shows only as that copy.
std::vector<DlcPageGroup> GroupDlc(std::span<const DlcLibraryPackage> packages,
                                   std::span<const InstalledDlc> installed,
                                   std::string_view installed_label);

// Whole megabytes, at least one, or gigabytes with one decimal.
std::string FormatSize(uint64_t bytes, const char* decimal_sign);

}  // namespace launcher
