// Loading a GPU plug-in: the library "qorgpu-<name>" beside the executable.
#pragma once

#include <memory>
#include <string_view>

#include "qor/export.h"
#include "qor/graphics/graphics_system.h"

namespace qor::system {

// Empty on failure, with the reason in the log. The library stays loaded.
QOR_API std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name,
                                                       std::string_view backend);

}  // namespace qor::system
