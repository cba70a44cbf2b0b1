#include "standin/runtime/base/toml_file.h"

#include <mutex>
#include <set>

#include "platform/files.h"
#include "standin/runtime/base/own_log.h"

namespace qor {
namespace {

// The configuration is read several times at start-up: what is wrong with a file is logged the
// first time only, until it reads well again.
class FailuresLogged {
 public:
  bool IsNew(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    return paths_.insert(path).second;
  }
  void Forget(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    paths_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

FailuresLogged failures_logged;

}  // namespace

std::optional<toml::table> ReadTomlFile(const std::filesystem::path& path) {
  const auto text = platform::ReadFileText(path);
  if (!text) {
    if (platform::IsMissing(text.error())) return toml::table();
    if (failures_logged.IsNew(path)) {
      QOR_LOG_WARN("{} cannot be read: {}", platform::Utf8FromPath(path), text.error().message());
    }
    return std::nullopt;
  }
  try {
    auto table = toml::parse(*text);
    failures_logged.Forget(path);
    return table;
  } catch (const toml::parse_error& error) {
    if (failures_logged.IsNew(path)) {
      QOR_LOG_WARN("{} is ignored: line {}: {}", platform::Utf8FromPath(path),
                   error.source().begin.line, error.description());
    }
    return std::nullopt;
  }
}

}  // namespace qor
