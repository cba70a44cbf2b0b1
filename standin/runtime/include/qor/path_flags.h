// The flags that name a run's folders, as UTF-8. Only the command line and the environment set
// them; empty leaves the choice to the application.
#pragma once

#include <string>

#include "qor/export.h"

QOR_API std::string& FLAGS_game_data_root_storage_();
QOR_API std::string& FLAGS_user_data_root_storage_();
QOR_API std::string& FLAGS_update_data_root_storage_();
QOR_API std::string& FLAGS_cache_root_storage_();
QOR_API std::string& FLAGS_metadata_root_storage_();
QOR_API std::string& FLAGS_profile_root_storage_();
QOR_API std::string& FLAGS_profile_name_storage_();
