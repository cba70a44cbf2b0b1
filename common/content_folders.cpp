#include "common/content_folders.h"

#include <fmt/core.h>

namespace common {

// Content belongs to no player, which is the user of id 0.
ContentFolders::ContentFolders(const platform::Path& user_data, uint32_t title_id)
    : title_(user_data / "0000000000000000" / fmt::format("{:08X}", title_id)) {}

}  // namespace common
