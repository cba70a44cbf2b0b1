#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace platform {

std::string UserDisplayName() {
  std::array<char, 4096> strings;
  passwd entry{};
  passwd* found = nullptr;
  getpwuid_r(getuid(), &entry, strings.data(), strings.size(), &found);
  if (!found) return {};
  // The name comes first, before the room and the telephone numbers.
  const std::string_view details = entry.pw_gecos ? entry.pw_gecos : "";
  const std::string_view name = details.substr(0, details.find(','));
  return std::string(name.empty() ? entry.pw_name : name);
}

}  // namespace platform
