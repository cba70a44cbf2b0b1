#include "standin/runtime/base/toml_file.h"

#include "platform/files.h"
#include "standin/runtime/base/own_log.h"

namespace qor {

std::optional<toml::table> ReadTomlFile(const std::filesystem::path& path) {
  const auto text = platform::ReadFileText(path);
  if (!text) {
    if (platform::IsMissing(text.error())) return toml::table();
    QOR_LOG_WARN("{} cannot be read: {}", platform::Utf8FromPath(path), text.error().message());
    return std::nullopt;
  }
  try {
    return toml::parse(*text);
  } catch (const toml::parse_error& error) {
    QOR_LOG_WARN("{} is ignored: line {}: {}", platform::Utf8FromPath(path),
                 error.source().begin.line, error.description());
    return std::nullopt;
  }
}

}  // namespace qor
