#pragma once

#include <string_view>

namespace common {

// Whether Windows takes the UTF-8 text as the name of one ordinary file or folder. Every name that
// comes from a disc, an archive or a manifest must pass, on both targets: such a name can neither
// leave its folder nor open a device.
bool IsValidFileName(std::string_view name);

}  // namespace common
