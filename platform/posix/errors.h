#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

inline std::error_code LastError() {
  return {errno, std::generic_category()};
}

// For the calls that give 0 on success and set errno otherwise.
inline std::error_code Check(int result) {
  return result == 0 ? std::error_code() : LastError();
}

// Repeats a system call for as long as signals interrupt it.
template <typename Call>
auto Uninterrupted(Call call) {
  while (true) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace platform
