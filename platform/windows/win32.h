#pragma once

// <windows.h>, and the conversions that every file of this back end needs.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view utf16);

// The form of a path that the file functions accept at any length.
std::wstring LongPath(const Path& path);

inline std::error_code Win32Error(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

inline std::error_code LastError() {
  return Win32Error(GetLastError());
}

// For the calls that give false on failure and set the last error.
inline std::error_code Check(BOOL succeeded) {
  return succeeded ? std::error_code() : LastError();
}

inline FileTime ToFileTime(const FILETIME& time) {
  return FileTime{time.dwHighDateTime} << 32 | time.dwLowDateTime;
}

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
// Null when empty; never holds INVALID_HANDLE_VALUE.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace platform
