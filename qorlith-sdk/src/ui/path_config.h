// The folders of one run.
#pragma once

#include <filesystem>

namespace qor {

struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_file;  // The runtime configuration file.
};

}  // namespace qor
