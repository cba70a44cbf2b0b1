#pragma once

#include <string>

namespace platform {

// The user's full name where the system knows one, else the account's name; may be empty.
std::string UserDisplayName();

}  // namespace platform
