// The flags that name a run's folders, as UTF-8. Only the command line and the environment set
// them; empty leaves the choice to the application.
#pragma once

#include "qor/cvar.h"

QOR_DECLARE_STRING(game_data_root);
QOR_DECLARE_STRING(user_data_root);
QOR_DECLARE_STRING(update_data_root);
QOR_DECLARE_STRING(cache_root);
QOR_DECLARE_STRING(metadata_root);
QOR_DECLARE_STRING(profile_root);
QOR_DECLARE_STRING(profile_name);
