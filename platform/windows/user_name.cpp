/*
 * Asks Windows for the user's display name, falls back to the logon name when that fails or comes
 * back empty, and returns an empty string when both fail.
 */
#include "platform/user_name.h"

#include <windows.h>

#define SECURITY_WIN32
#include <security.h>

#include "platform/paths.h"

namespace platform {

std::string UserDisplayName() {
  constexpr ULONG kCapacity = 256;
  wchar_t name[kCapacity] = {};
  ULONG length = kCapacity;
  if (!GetUserNameExW(NameDisplay, name, &length) || name[0] == 0) {
    // The first call may have overwritten the length.
    length = kCapacity;
    if (!GetUserNameW(name, &length)) return {};
  }
  return Utf8FromPath(Path(name));
}

}  // namespace platform
