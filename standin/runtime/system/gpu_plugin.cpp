/*
 * Loads a graphics system from a shared library beside the executable. The name is checked, the
 * library's factory function is looked up and called, and any failure is logged and gives null.
 */
#include "qor/system/gpu_plugin.h"

#include <algorithm>
#include <cctype>

#include "platform/library.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/system/plugin_entry.h"

namespace qor::system {

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  // The name becomes part of a path, so dots and separators are refused. The parameter is unsigned
  // because isalnum is undefined for negative values.
  const auto is_plain = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; };
  if (!std::ranges::all_of(name, is_plain)) {
    QOR_LOG_ERROR("'{}' is not a GPU plugin's name", name);
    return nullptr;
  }
  const std::string file = platform::LibraryFileName(fmt::format("qorgpu-{}", name));
  std::string error;
  auto library = platform::Library::Load(platform::ExecutableFolder() / file, &error);
  if (!library) {
    QOR_LOG_ERROR("{} cannot be loaded: {}", file, error);
    return nullptr;
  }
  const auto create = library.Find<decltype(QorCreateGraphicsSystem)>("QorCreateGraphicsSystem");
  // The returned object's code lies in the library, which must outlast the local `library`.
  library.KeepLoaded();
  std::unique_ptr<IGraphicsSystem> graphics(create ? create(std::string(backend).c_str())
                                                   : nullptr);
  if (!graphics) QOR_LOG_ERROR("{} offers no graphics system for the backend '{}'", file, backend);
  return graphics;
}

}  // namespace qor::system
