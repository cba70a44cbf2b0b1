// Writes content packages (STFS) for tests and the sample disc. They are unsigned and their hashes
// are zero: nothing here checks either.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/identity.h"
#include "common/stfs_layout.h"

namespace authoring {

struct PackageContents {
  std::string magic = "LIVE";
  uint32_t content_type = common::stfs::kDownloadableContent;
  uint32_t title_id = common::kTitleId;
  std::string display_name;
  size_t display_name_slot = 0;  // Its language.
  std::string title_name;
  std::string content_thumbnail;
  std::string title_thumbnail;
  bool single_hash_tables = true;  // False: each table is stored twice.
  // False lays every file and the file table out backwards, so that only their chains lead through.
  bool consecutive = true;
  // Contents by path; a slash parts a folder from what it holds.
  std::map<std::string, std::string> files;
};

std::vector<uint8_t> WritePackage(const PackageContents& contents);

}  // namespace authoring
